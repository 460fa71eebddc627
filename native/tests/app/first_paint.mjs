// Reports the time from the start of the real Tessivo process to the page's first paint, driving
// the binary through WebKitWebDriver. Run under a display (first_paint.sh provides Xvfb).
//   node first_paint.mjs PATH/TO/Tessivo [RUNS]
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, readlinkSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

const binary = resolve(process.argv[2] ?? "build/native/src/Tessivo");
const runs = Number(process.argv[3] ?? 5);
const CLOCK_TICKS = 100; // USER_HZ on Linux

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function freePort() {
  return new Promise((res, rej) => {
    const srv = createServer();
    srv.listen(0, "127.0.0.1", () => {
      const { port } = srv.address();
      srv.close(() => res(port));
    });
    srv.on("error", rej);
  });
}

async function wd(base, method, path, body) {
  const r = await fetch(base + path, {
    method,
    headers: { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = await r.json();
  if (!r.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value)}`);
  return json.value;
}

/** Wall-clock time (ms since the epoch) at which process `pid` started. */
function processStartEpochMs(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  const startTicks = Number(fields[19]); // field 22 of the whole line
  const uptimeS = Number(readFileSync("/proc/uptime", "utf8").split(" ")[0]);
  const bootEpochMs = Date.now() - uptimeS * 1000;
  return bootEpochMs + (startTicks / CLOCK_TICKS) * 1000;
}

function findChild(parentPid, exe) {
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (ppid === parentPid && readlinkSync(`/proc/${entry}/exe`) === exe) return Number(entry);
    } catch {
      // the process ended meanwhile
    }
  }
  return undefined;
}

async function once() {
  const port = await freePort();
  const data = mkdtempSync(join(tmpdir(), "tessivo-paint-"));
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], {
    env: { ...process.env, TESSIVO_AUTOMATION: "1", XDG_DATA_HOME: data },
    stdio: ["ignore", "ignore", "ignore"],
  });
  const base = `http://127.0.0.1:${port}`;
  try {
    for (let i = 0; ; i++) {
      try {
        await wd(base, "GET", "/status");
        break;
      } catch (e) {
        if (i > 100) throw e;
        await sleep(50);
      }
    }
    const requested = Date.now();
    const session = await wd(base, "POST", "/session", {
      capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args: [] } } },
    });
    const id = session.sessionId;
    const pid = findChild(driver.pid, binary);
    const started = pid ? processStartEpochMs(pid) : requested;
    let paint;
    let navStart;
    for (let i = 0; i < 200 && !paint; i++) {
      const [origin, entries] = await wd(base, "POST", `/session/${id}/execute/sync`, {
        script:
          "return [performance.timeOrigin, performance.getEntriesByType('paint').map(e => [e.name, e.startTime])]",
        args: [],
      });
      const first = entries.find(([n]) => n === "first-contentful-paint") ?? entries[0];
      navStart = origin;
      if (first) paint = origin + first[1];
      else await sleep(20);
    }
    await wd(base, "DELETE", `/session/${id}`).catch(() => {});
    if (!paint) throw new Error("the page reported no paint");
    return { fromStart: paint - started, fromRequest: paint - requested, exact: pid !== undefined, navigation: navStart - started };
  } finally {
    driver.kill();
    rmSync(data, { recursive: true, force: true });
  }
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const results = [];
for (let i = 0; i < runs; i++) {
  const r = await once();
  results.push(r);
  console.log(
    `run ${i + 1}: process start -> first paint ${r.fromStart.toFixed(0)} ms` +
      ` (page navigation began at ${r.navigation.toFixed(0)} ms; session request -> first paint` +
      ` ${r.fromRequest.toFixed(0)} ms${r.exact ? "" : ", pid not found"})`,
  );
}
console.log(
  `median of ${runs}: process start -> first paint ${median(results.map((r) => r.fromStart)).toFixed(0)} ms`,
);
