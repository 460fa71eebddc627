// The program's start and end on the real binary: its arguments, one program per data folder,
// the signals of logout and Ctrl+C, Ctrl+Q, and what every way out leaves behind.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { once } from "node:events";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { By, Key } from "selenium-webdriver";
import {
  chooseTrayItem,
  closeWindow,
  collectEvents,
  events,
  repoRoot,
  sleep,
  startTessivo,
  tessivoBinary,
  waitFor,
  waitForBridge,
  withSettings,
} from "../lib/tessivo.mjs";
import { pressKeys } from "../lib/keyboard.mjs";
import { RENDER_ENV, decodePng, grabXWindow, ink } from "../lib/screens.mjs";

// Each trial costs a start; TESSIVO_SIGNAL_TRIALS=10 runs the full count by hand.
const TRIALS = Number(process.env.TESSIVO_SIGNAL_TRIALS || 1);
const realBinary = fs.realpathSync(tessivoBinary);
const vaultOf = (app) => path.join(app.dataDir, "vault");
const BOARD = [
  "---", "tessivo-kind: board", "tessivo-id: board-1700000000000-sigqq", "title: 定例",
  "created: 2026-01-01T00:00:00.000Z", "updated: 2026-01-02T00:00:00.000Z", "---", "", "", "",
  "```tessivo-data", '{"nodes":[],"edges":[]}', "```", "",
].join("\n");

/** Starts the program through a shell that keeps its exit status, with a runtime folder of its
 *  own (where the tray writes its icon). `board` puts one empty board into the vault. */
async function start({ board = false, env = {} } = {}) {
  const app = await startTessivo({
    binary: "/bin/sh",
    args: ["-c", '"$TESSIVO_E2E_REAL"; echo $? > "$TESSIVO_E2E_STATUS"'],
    env: (a) => ({
      ...RENDER_ENV,
      ...env,
      XDG_RUNTIME_DIR: path.join(a.dir, "run"),
      TESSIVO_E2E_REAL: realBinary,
      TESSIVO_E2E_STATUS: path.join(a.dir, "status"),
    }),
    prepare: (a) => {
      withSettings()(a);
      fs.mkdirSync(path.join(a.dir, "run"), { mode: 0o700 });
      if (board) {
        fs.mkdirSync(vaultOf(a), { recursive: true });
        fs.writeFileSync(path.join(vaultOf(a), "定例.md"), BOARD);
      }
    },
  });
  await waitForBridge(app.driver, 30_000);
  const statusFile = path.join(app.dir, "status");
  app.status = () => (fs.existsSync(statusFile) ? fs.readFileSync(statusFile, "utf8").trim() : null);
  app.ended = () => waitFor(() => app.status() !== null, { timeoutMs: 10_000, message: "the program to end" });
  app.pids = () => programPids(app.home);
  app.trayFolders = () => fs.readdirSync(path.join(app.dir, "run")).filter((n) => n.startsWith("tessivo-tray-"));
  return app;
}

/** The running programs whose environment names `home`. */
function programPids(home) {
  const mark = Buffer.from(`HOME=${home}\0`);
  const pids = [];
  for (const pid of fs.readdirSync("/proc").filter((n) => /^\d+$/.test(n))) {
    try {
      if (fs.readlinkSync(`/proc/${pid}/exe`) !== realBinary) continue;
      if (fs.readFileSync(`/proc/${pid}/environ`).includes(mark)) pids.push(Number(pid));
    } catch {
      // gone, or not ours
    }
  }
  return pids;
}

/** The processes whose parent is `pid` (WebKit's among them). */
function childrenOf(pid) {
  return fs.readdirSync("/proc").filter((n) => {
    try {
      return /^\d+$/.test(n) && fs.readFileSync(`/proc/${n}/stat`, "utf8").split(") ")[1].split(" ")[1] === String(pid);
    } catch {
      return false;
    }
  }).map(Number);
}

/** The environment `pid` was started with, to start a second program exactly like it. */
function environmentOf(pid) {
  const env = {};
  for (const entry of fs.readFileSync(`/proc/${pid}/environ`, "utf8").split("\0").filter(Boolean)) {
    const at = entry.indexOf("=");
    env[entry.slice(0, at)] = entry.slice(at + 1);
  }
  delete env.WEBKIT_INSPECTOR_SERVER;
  return env;
}

/** The X windows titled "Tessivo" that `pid` owns: {id, wmClass: "name class"}. */
function windowsOf(pid) {
  const tree = spawnSync("xwininfo", ["-root", "-tree"], { encoding: "utf8" }).stdout;
  const found = [];
  for (const m of tree.matchAll(/^\s*(0x[0-9a-f]+) "Tessivo": \("([^"]*)" "([^"]*)"\)/gm)) {
    const owner = spawnSync("xprop", ["-id", m[1], "_NET_WM_PID"], { encoding: "utf8" }).stdout;
    if (owner.trim().endsWith(`= ${pid}`)) found.push({ id: m[1], wmClass: `${m[2]} ${m[3]}` });
  }
  return found;
}

/** The sizes of the icons a window offers the desktop (_NET_WM_ICON). */
function iconSizes(id) {
  const icons = spawnSync("xprop", ["-len", "4000000", "-id", id, "_NET_WM_ICON"], { encoding: "utf8", maxBuffer: 64 << 20 }).stdout;
  return [...icons.matchAll(/Icon \((\d+) x (\d+)\)/g)].map((m) => `${m[1]}x${m[2]}`);
}

async function find(driver, css, timeoutMs = 8000) {
  return waitFor(async () => (await driver.findElements(By.css(css)))[0], { timeoutMs, message: css });
}

const nodeLabels = (driver) =>
  driver.executeScript("return [...document.querySelectorAll('.react-flow__node .tvo-node-label')].map((e) => e.textContent)");

/** Adds a node with N and types its label into the editor that opens. */
async function addNode(driver, label) {
  await driver.executeScript("document.activeElement && document.activeElement.blur && document.activeElement.blur()");
  await driver.actions().sendKeys("n").perform();
  await find(driver, ".tvo-node-field");
  await waitFor(() => driver.executeScript("return document.activeElement?.classList.contains('tvo-node-field')"), {
    message: "label editor focused",
  });
  await driver.actions().sendKeys(label, Key.ENTER).perform();
  await waitFor(async () => (await nodeLabels(driver)).includes(label), { message: `node ${label}` });
}

function labelsOnDisk(app) {
  const text = fs.readFileSync(path.join(vaultOf(app), "定例.md"), "utf8");
  return JSON.parse(text.match(/```tessivo-data\n([\s\S]*?)\n```/)[1]).nodes.map((n) => n.data.label);
}

test("--version and --help answer on standard output without a window; other arguments are refused", () => {
  const version = fs.readFileSync(path.join(repoRoot, "CMakeLists.txt"), "utf8").match(/project\(Tessivo VERSION ([\d.]+)/)[1];
  // No display: a program that tried to open its window would fail.
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const run = (...args) => spawnSync(realBinary, args, { env, encoding: "utf8", timeout: 10_000 });
  const shown = run("--version");
  assert.deepEqual([shown.status, shown.stdout, shown.stderr], [0, `Tessivo ${version}\n`, ""]);
  const help = run("--help");
  assert.equal(help.status, 0);
  assert.match(help.stdout, /^Usage: Tessivo \[--help \| --version\]\n/);
  assert.match(help.stdout, /--version/);
  for (const args of [["--verbose"], ["notes.md"], ["--version", "--help"]]) {
    const refused = run(...args);
    assert.equal(refused.status, 2, args.join(" "));
    assert.equal(refused.stdout, "");
    assert.match(refused.stderr, /^Tessivo: .*\nTry 'Tessivo --help'/, args.join(" "));
  }
});

test("a second start on the same data folder shows the running window and ends; Ctrl+Q quits", async () => {
  const app = await start();
  try {
    const { driver } = app;
    await find(driver, ".tvo-hero-bubble", 20_000);
    const [pid] = app.pids();
    // The window's class is the application id, as the desktop entry names it, and its icon
    // comes at each size the desktop draws.
    const windows = windowsOf(pid).filter((w) => /tessivo\.app/i.test(w.wmClass));
    assert.ok(windows.length > 0, "the program's windows");
    assert.deepEqual(new Set(windows.map((w) => w.wmClass)), new Set(["com.tessivo.app com.tessivo.app"]));
    const drawn = windows.filter((w) => iconSizes(w.id).length > 0);
    assert.equal(drawn.length, 1, "one window with icons");
    const main = drawn[0];
    assert.deepEqual(iconSizes(main.id).sort(), ["128x128", "256x256", "32x32"]);
    await collectEvents(driver, "tessivo://show-window");
    const env = environmentOf(pid);

    const begun = Date.now();
    const second = spawnSync(realBinary, [], { env, encoding: "utf8", timeout: 20_000 });
    console.log(`second start ended after ${Date.now() - begun} ms`);
    assert.equal(second.status, 0, second.stderr);
    await waitFor(async () => (await events(driver, "tessivo://show-window")).length === 1, {
      message: "the running window shown",
    });
    assert.deepEqual(app.pids(), [pid]);

    // With no session bus to ask over, the second start says so and leaves the first alone.
    const lone = spawnSync(realBinary, [], {
      env: { ...env, DBUS_SESSION_BUS_ADDRESS: "unix:path=/nonexistent" },
      encoding: "utf8",
      timeout: 20_000,
    });
    assert.equal(lone.status, 1);
    assert.match(lone.stderr, /Tessivo はすでに起動しています（データフォルダ: .*com\.tessivo\.app）/);
    assert.deepEqual(app.pids(), [pid]);
    assert.equal((await events(driver, "tessivo://show-window")).length, 1);

    assert.equal(app.trayFolders().length, 1);
    pressKeys(main.id, "Control_L", "q");
    await app.ended();
    assert.equal(app.status(), "0");
    assert.deepEqual(app.trayFolders(), []);
  } finally {
    await app.stop();
  }
});

test("the tray's 終了 and the window's close end with status 0 and leave no tray folder", async () => {
  for (const route of ["tray", "close"]) {
    const app = await start();
    try {
      await find(app.driver, ".tvo-hero-bubble", 20_000);
      assert.equal(app.trayFolders().length, 1, route);
      await (route === "tray" ? chooseTrayItem(app.driver, "quit") : closeWindow(app.driver)).catch(() => {});
      await app.ended();
      assert.equal(app.status(), "0", route);
      assert.deepEqual(app.trayFolders(), [], route);
    } finally {
      await app.stop();
    }
  }
});

test("a second signal while the page holds the quit ends the program at once", async () => {
  const app = await start();
  let page;
  try {
    const { driver } = app;
    await find(driver, ".tvo-hero-bubble", 20_000);
    await find(driver, ".tvo-ai-dot:not(.loading)", 20_000);
    const [pid] = app.pids();
    // A page that cannot answer at all: its process stopped, so nothing depends on its timers.
    [page] = childrenOf(pid).filter((p) => /WebKitWebProcess/.test(fs.readFileSync(`/proc/${p}/cmdline`, "utf8")));
    assert.ok(page, "the web process");
    process.kill(page, "SIGSTOP");
    process.kill(pid, "SIGTERM");
    await waitFor(() => app.log().includes("[shell] quit: waiting for the page"), { message: "the quit waiting for the page" });
    assert.deepEqual(app.pids(), [pid], "the first signal waits for the page");
    process.kill(pid, "SIGINT");
    await app.ended();
    assert.match(app.log(), /\[shell\] quit: a second signal ends the wait for the page/);
    assert.doesNotMatch(app.log(), /the page did not answer in time/, "the second signal ended it, not the wait");
    assert.equal(app.status(), "0");
  } finally {
    if (page) {
      try {
        process.kill(page, "SIGKILL");
      } catch {
        // already gone with its program
      }
    }
    await app.stop();
  }
});

for (const signal of ["SIGTERM", "SIGINT", "SIGHUP"]) {
  test(`an edit made 150 ms before ${signal} is in the board file; the program ends with status 0`, async () => {
    for (let trial = 1; trial <= TRIALS; trial++) {
      const app = await start({ board: true });
      try {
        await find(app.driver, ".react-flow__pane", 20_000);
        const label = `${signal} 直前の論点 ${trial}`;
        await addNode(app.driver, label);
        await sleep(150);
        const [pid] = app.pids();
        const sent = Date.now();
        // A terminal's Ctrl+C or hang-up, and a logout, reach WebKit's processes as well.
        for (const p of [pid, ...childrenOf(pid)]) process.kill(p, signal);
        await app.ended();
        console.log(`${signal} trial ${trial}: ended ${Date.now() - sent} ms after the signal`);
        assert.equal(app.status(), "0");
        assert.deepEqual(labelsOnDisk(app), [label]);
        assert.deepEqual(app.trayFolders(), []);
      } finally {
        await app.stop();
      }
    }
  });
}

/** The page's own process among the program's children. */
const webProcessOf = (pid) =>
  childrenOf(pid).find((p) => {
    try {
      return /WebKitWebProcess/.test(fs.readFileSync(`/proc/${p}/cmdline`, "utf8"));
    } catch {
      return false;
    }
  });

// WebKitWebDriver deletes its session when the page's process dies ("session deleted because of
// page crash or hang"), and a second driver cannot attach to the running program; so the new
// pages are followed through the shell's log, the program's processes and the X window.
test("a killed web process: a new page shows the board from its file and says so; a second death within a minute explains and offers a reload", async () => {
  const app = await start({ board: true });
  const loaded = (uri) => app.log().split("\n").filter((l) => l === `[shell] page loaded: ${uri}`).length;
  try {
    await find(app.driver, ".react-flow__pane", 20_000);
    const label = "落ちる前の論点";
    await addNode(app.driver, label);
    // The scenario's "2.5 s after the edit": by then the delayed write has landed; wait for it.
    await waitFor(() => labelsOnDisk(app).includes(label), { message: "the edit in the file" });
    const [pid] = app.pids();
    const [main] = windowsOf(pid).filter((w) => iconSizes(w.id).length > 0);
    const first = webProcessOf(pid);
    const killed = Date.now();
    process.kill(first, "SIGKILL");
    await waitFor(() => loaded("app://localhost/index.html?recovered=web-process") === 1, {
      timeoutMs: 15_000,
      message: "the page loaded again",
    });
    console.log(`a new page was loaded ${Date.now() - killed} ms after the kill`);
    const second = webProcessOf(pid);
    assert.ok(second && second !== first, "a new web process");
    assert.deepEqual(app.pids(), [pid], "the program lived on");
    assert.deepEqual(labelsOnDisk(app), [label], "the board file the new page opens holds the edit");
    // Drawn, not a blank window: the board's chrome and its notice give ink at the top.
    await drawn(main.id, "page-crash-reloaded", (img) => ink(img, { x: 0, y: 0, width: img.width, height: 120 }) > 0.005);

    process.kill(second, "SIGKILL");
    await waitFor(() => app.log().includes("[shell] the web process ended (crashed): explaining"), {
      timeoutMs: 15_000,
      message: "the explaining page",
    });
    await waitFor(() => loaded("app://localhost/index.html#web-process-ended") === 1, { message: "the explaining page drawn" });
    await drawn(main.id, "page-crash-explained", (img) => ink(img) > 0.005);
    // Its one link is the reload: Tab reaches it, Enter follows it.
    const reloads = loaded("app://localhost/index.html");
    pressKeys(main.id, "Tab");
    pressKeys(main.id, "Return");
    await waitFor(() => loaded("app://localhost/index.html") === reloads + 1, { timeoutMs: 15_000, message: "the reload" });
    assert.deepEqual(app.pids(), [pid]);
  } finally {
    await app.stop();
  }
});

test("a web process killed 150 ms after an edit: the board file the new page opens holds the edit", async () => {
  const app = await start({ board: true });
  try {
    await find(app.driver, ".react-flow__pane", 20_000);
    const label = "落ちる直前の論点";
    await addNode(app.driver, label);
    await sleep(150);
    process.kill(webProcessOf(app.pids()[0]), "SIGKILL");
    await waitFor(() => app.log().includes("[shell] page loaded: app://localhost/index.html?recovered=web-process"), {
      timeoutMs: 15_000,
      message: "the page loaded again",
    });
    assert.deepEqual(labelsOnDisk(app), [label]);
  } finally {
    await app.stop();
  }
});

/** Grabs the window until `looks` holds for the picture (the page has painted it). */
function drawn(windowId, name, looks) {
  return waitFor(() => looks(decodePng(fs.readFileSync(grabXWindow(windowId, name)))), { timeoutMs: 15_000, intervalMs: 250, message: `${name} drawn` });
}

/** A session bus of the test's own, which it can take away: { address, kill() }. */
async function startBus() {
  const daemon = spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], { stdio: ["ignore", "pipe", "ignore"] });
  const address = await firstLine(daemon.stdout);
  return { address, kill: () => daemon.kill("SIGKILL") };
}

/** A display of the test's own, which it can take away: { name, kill() }. */
async function startDisplay() {
  const server = spawn("Xvfb", ["-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"], { stdio: ["ignore", "pipe", "ignore"] });
  const number = await firstLine(server.stdout);
  return { name: `:${number}`, kill: () => server.kill("SIGKILL") };
}

function firstLine(stream) {
  return new Promise((resolve, reject) => {
    let text = "";
    stream.on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolve(text.split("\n")[0].trim());
    });
    stream.on("end", () => reject(new Error("ended before its first line")));
  });
}

/** True while some process holds the data folder's lock. */
const folderLocked = (app) => {
  const lock = fs.readdirSync(app.dataDir).find((n) => n.endsWith(".lock"));
  return spawnSync("flock", ["-n", path.join(app.dataDir, lock), "true"]).status !== 0;
};

test("the session bus going away ends the program with status 0 and the last edit in the file; a new start then runs", async () => {
  const bus = await startBus();
  const app = await start({ board: true, env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
  let next;
  try {
    await find(app.driver, ".react-flow__pane", 20_000);
    const label = "ログアウト直前の論点";
    await addNode(app.driver, label);
    const [pid] = app.pids();
    const env = environmentOf(pid);
    const gone = Date.now();
    bus.kill();
    await app.ended();
    console.log(`session bus gone: ended ${Date.now() - gone} ms later`);
    assert.equal(app.status(), "0");
    assert.deepEqual(labelsOnDisk(app), [label]);
    assert.equal(folderLocked(app), false, "the lock is released");

    // The next login: a new bus, the same folder. The start is not refused: it takes the folder.
    const nextBus = await startBus();
    next = spawn(realBinary, [], { env: { ...env, DBUS_SESSION_BUS_ADDRESS: nextBus.address }, stdio: "ignore" });
    next.on("exit", () => nextBus.kill());
    await waitFor(() => next.exitCode !== null || windowsOf(next.pid).length > 0, { timeoutMs: 20_000, message: "the new start's window" });
    assert.equal(folderLocked(app), true, "the new start holds the folder");
    assert.equal(next.exitCode, null, "the new start runs");
    next.kill("SIGTERM");
    const [code] = await once(next, "exit");
    assert.equal(code, 0);
  } finally {
    if (next?.exitCode === null) next.kill("SIGKILL");
    bus.kill();
    await app.stop();
  }
});

// The page's own process dies with the display, before it can write what it holds: the edit of
// the last 800 ms is not in the file yet (the shell would have to keep the page's pending write).
for (const edit of [false, true]) test(edit ? "the display going away 150 ms after an edit: the edit is in the file" : "the display going away: the program ends with status 0, the lock released and the board file whole", async () => {
  const display = await startDisplay();
  const app = await start({ board: true, env: { DISPLAY: display.name } });
  try {
    await find(app.driver, ".react-flow__pane", 20_000);
    const label = "画面が消える直前の論点";
    await addNode(app.driver, label);
    await sleep(150);
    display.kill();
    await app.ended();
    assert.equal(app.status(), "0", app.log().split("\n").filter((l) => /shell|Gdk|rror/.test(l)).slice(-10).join("\n"));
    assert.equal(folderLocked(app), false, "the lock is released");
    const labels = labelsOnDisk(app);
    if (edit) assert.deepEqual(labels, [label]);
  } finally {
    display.kill();
    await app.stop();
  }
});

test("the session manager's end of the session: the pending save lands, the request is answered, the status is 0", async () => {
  const bus = await startBus();
  const manager = spawn(path.join(repoRoot, "build/native/tests/shell/fake_session_manager"), [], {
    env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.address },
    stdio: ["pipe", "pipe", "ignore"],
  });
  const said = [];
  let pending = "";
  manager.stdout.on("data", (chunk) => {
    pending += chunk;
    const lines = pending.split("\n");
    pending = lines.pop();
    said.push(...lines);
  });
  let app;
  try {
    await waitFor(() => said.includes("ready"), { message: "the session manager" });
    app = await start({ board: true, env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
    await waitFor(() => said.includes("registered com.tessivo.app"), { message: "the program registered" });
    await find(app.driver, ".react-flow__pane", 20_000);
    const label = "セッション終了直前の論点";
    await addNode(app.driver, label);
    manager.stdin.write("end\n");
    await app.ended();
    assert.equal(app.status(), "0");
    assert.deepEqual(labelsOnDisk(app), [label]);
    await waitFor(() => said.includes("unregistered"), { message: "the program left the session" });
    assert.deepEqual(said.filter((l) => l.startsWith("response")), ["response QUERY OK", "response END OK"]);
  } finally {
    manager.kill("SIGKILL");
    bus.kill();
    await app?.stop();
  }
});
