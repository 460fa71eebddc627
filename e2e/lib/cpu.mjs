// CPU time of a running Tessivo: every process started with its HOME (the program and WebKit's
// web and network processes), read from /proc, thread by thread so that the speech
// recognizer's threads can be told apart: in the program's own process, the threads it starts
// itself (they keep its name; GLib's and WebKit's threads name themselves) or any it lowers to
// niceness 10 and below.
import fs from "node:fs";

const CLK_TCK = 100;
/** Threads at this niceness or nicer run whisper's compute. */
const BACKGROUND_NICENESS = 10;

const commOf = (pid) => {
  try {
    return fs.readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "?";
  }
};

/** Pids of the processes started with `home` as HOME, the driver left out. */
export function processesOf(home) {
  const pids = [];
  for (const name of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(name) || commOf(name) === "WebKitWebDriver") continue;
    try {
      const env = fs.readFileSync(`/proc/${name}/environ`, "utf8").split("\0");
      if (env.includes(`HOME=${home}`)) pids.push(Number(name));
    } catch {
      // gone or not ours
    }
  }
  return pids;
}

/** The CPU ticks every thread of the app's processes has used so far, by pid/tid. */
function snapshot(home) {
  const out = new Map();
  for (const pid of processesOf(home)) {
    for (const tid of safeTasks(pid)) {
      try {
        const stat = fs.readFileSync(`/proc/${pid}/task/${tid}/stat`, "utf8");
        const f = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
        const comm = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
        const ownWorker = String(pid) !== tid && comm === "Tessivo";
        out.set(`${pid}/${tid}`, { pid, ticks: Number(f[11]) + Number(f[12]), background: ownWorker || Number(f[16]) >= BACKGROUND_NICENESS });
      } catch {
        // ended
      }
    }
  }
  return out;
}

function safeTasks(pid) {
  try {
    return fs.readdirSync(`/proc/${pid}/task`);
  } catch {
    return [];
  }
}

/**
 * Runs `during()` and returns the app's CPU over it in percent of one core: `total`, `background`
 * (the lowered threads' part), `foreground` (the rest) and `per` process name. A thread that
 * starts and ends within the reading is missed; the recognizer's pool lives for a run.
 */
export async function cpuDuring(home, during) {
  const before = snapshot(home);
  const t0 = performance.now();
  await during();
  const after = snapshot(home);
  const seconds = (performance.now() - t0) / 1000;
  let total = 0;
  let background = 0;
  const per = {};
  for (const [key, now] of after) {
    const used = now.ticks - (before.get(key)?.ticks ?? 0);
    total += used;
    if (now.background) background += used;
    const name = `${commOf(now.pid)}:${now.pid}`;
    per[name] = (per[name] ?? 0) + used;
  }
  const pct = (ticks) => Math.round((ticks / CLK_TCK / seconds) * 1000) / 10;
  for (const k of Object.keys(per)) per[k] = pct(per[k]);
  return { total: pct(total), background: pct(background), foreground: pct(total - background), per, seconds };
}
