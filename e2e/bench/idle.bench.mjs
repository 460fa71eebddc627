// Idle and board benchmark on the real binary (not part of the test suite):
//  - CPU of every Tessivo process (the program and WebKit's helpers, found by their HOME) over
//    10 s with nothing happening, at the home view and with a 300-node board open;
//  - requestAnimationFrame calls in the page over 2 s of idling;
//  - resident memory of those processes (sum of RSS and of PSS);
//  - requestAnimationFrame intervals while the 300-node board is panned.
// Run: bash e2e/run.sh bench/idle.bench.mjs   (BENCH_RUNS=3 by default)
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { Button, By, Origin } from "selenium-webdriver";
import { sleep, startTessivo, waitFor } from "../lib/tessivo.mjs";
import { writeBoards } from "./boardFiles.mjs";

const runs = Number(process.env.BENCH_RUNS || 3);
const IDLE_SETTLE_MS = Number(process.env.BENCH_SETTLE_MS || 12_000);
const CLK_TCK = 100;

function seenOnboarding(app) {
  fs.mkdirSync(app.dataDir, { recursive: true });
  fs.writeFileSync(path.join(app.dataDir, "tessivo.json"), JSON.stringify({ tessivo_onboarding_done: true }));
}

const commOf = (pid) => {
  try {
    return fs.readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "?";
  }
};

/** Pids of the processes started with this run's HOME. */
function processesOf(app) {
  const pids = [];
  for (const name of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(name) || commOf(name) === "WebKitWebDriver") continue;
    try {
      const env = fs.readFileSync(`/proc/${name}/environ`, "utf8").split("\0");
      if (env.includes(`HOME=${app.home}`)) pids.push(Number(name));
    } catch {
      // gone or not ours
    }
  }
  return pids;
}

function cpuTicks(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    return Number(fields[11]) + Number(fields[12]);
  } catch {
    return 0;
  }
}

/** CPU of the app's processes over `ms`, in percent of one core, per process and in total. */
async function idleCpu(app, ms = 10_000) {
  const pids = processesOf(app);
  const before = new Map(pids.map((p) => [p, cpuTicks(p)]));
  const t0 = performance.now();
  await sleep(ms);
  const seconds = (performance.now() - t0) / 1000;
  const per = {};
  let total = 0;
  for (const p of pids) {
    const pct = ((cpuTicks(p) - before.get(p)) / CLK_TCK / seconds) * 100;
    per[`${commOf(p)}:${p}`] = Math.round(pct * 100) / 100;
    total += pct;
  }
  return { totalPct: Math.round(total * 100) / 100, per };
}

function memory(app) {
  let rss = 0;
  let pss = 0;
  for (const p of processesOf(app)) {
    try {
      const roll = fs.readFileSync(`/proc/${p}/smaps_rollup`, "utf8");
      rss += Number(/^Rss:\s+(\d+)/m.exec(roll)?.[1] ?? 0);
      pss += Number(/^Pss:\s+(\d+)/m.exec(roll)?.[1] ?? 0);
    } catch {
      // gone
    }
  }
  return { rssMiB: Math.round(rss / 1024), pssMiB: Math.round(pss / 1024) };
}

const COUNT_FRAMES = `
  const done = arguments[arguments.length - 1];
  let calls = 0;
  const original = window.requestAnimationFrame;
  window.requestAnimationFrame = function (cb) { calls++; return original.call(window, cb); };
  setTimeout(() => { window.requestAnimationFrame = original; done(calls); }, 2000);`;

const RECORD = `
  window.__benchFrames = [];
  window.__benchStop = false;
  let last = performance.now();
  const tick = (t) => {
    window.__benchFrames.push(t - last);
    last = t;
    if (!window.__benchStop) requestAnimationFrame(tick);
  };
  requestAnimationFrame((t) => { last = t; requestAnimationFrame(tick); });`;

async function pan(driver, dir) {
  const pane = await driver.findElement(By.css(".react-flow__pane"));
  const { width } = await pane.getRect();
  const reach = Math.min(400, Math.floor(width / 2) - 20);
  let actions = driver.actions({ async: true }).move({ origin: pane, x: -dir * reach }).press(Button.MIDDLE);
  for (let s = 0; s < Math.floor((2 * reach) / 8); s++) {
    actions = actions.move({ origin: Origin.POINTER, x: dir * 8, y: s % 2 ? 2 : -2, duration: 16 });
  }
  await actions.release(Button.MIDDLE).perform();
}

async function panFrames(driver, dir) {
  await driver.executeScript(RECORD);
  await pan(driver, dir);
  await driver.executeScript("window.__benchStop = true");
  await sleep(100);
  const frames = (await driver.executeScript("return window.__benchFrames")).filter((x) => x > 0).sort((a, b) => a - b);
  return { frames: frames.length, medianMs: Math.round(frames[Math.floor(frames.length / 2)] * 10) / 10 };
}

async function measure(label, prepare, ready, extra) {
  const results = [];
  for (let i = 0; i < runs; i++) {
    const app = await startTessivo({ env: { WEBKIT_DISABLE_DMABUF_RENDERER: "1" }, prepare });
    try {
      await app.driver.manage().window().setRect({ width: 1280, height: 800 });
      await ready(app.driver);
      await sleep(IDLE_SETTLE_MS);
      const rafCalls = await app.driver.executeAsyncScript(COUNT_FRAMES);
      const cpu = await idleCpu(app);
      const mem = memory(app);
      const more = extra ? await extra(app.driver) : {};
      results.push({ rafCallsIn2s: rafCalls, cpu, mem, ...more });
    } finally {
      await app.stop();
    }
  }
  console.log(`${label}: ${JSON.stringify(results, null, 1)}`);
}

/** A meeting log of `lines` lines. */
function longLog(lines) {
  const kinds = ["そもそも今日の議題は", "あるいは", "しかし", "つまり", ""];
  return Array.from({ length: lines }, (_, i) => `${kinds[i % 5]}項目${i + 1}について話した内容です`).join("\n");
}

test("a 10,000-line text import in the real window", { timeout: 10 * 60_000 }, async () => {
  const { queueDialogAnswers } = await import("../lib/tessivo.mjs");
  const app = await startTessivo({
    env: { WEBKIT_DISABLE_DMABUF_RENDERER: "1" },
    prepare: async (a) => {
      seenOnboarding(a);
      fs.mkdirSync(a.home, { recursive: true });
      fs.writeFileSync(path.join(a.home, "long.txt"), longLog(10_000));
    },
  });
  try {
    const { driver } = app;
    await driver.manage().window().setRect({ width: 1280, height: 800 });
    await waitFor(async () => (await driver.findElements(By.css(".tvo-hero-kind"))).length > 0, { timeoutMs: 20_000 });
    await (await driver.findElement(By.css(".tvo-hero-kind"))).click();
    await waitFor(async () => (await driver.findElements(By.css(".react-flow__pane"))).length > 0, { timeoutMs: 10_000 });
    await queueDialogAnswers(driver, [path.join(app.home, "long.txt")]);
    await (await driver.findElement(By.css('button[title="テキストファイルを読み込んでグラフ化"]'))).click();
    await waitFor(async () => (await driver.findElements(By.css(".tvo-confirm-actions .tvo-pill-primary"))).length > 0, { timeoutMs: 10_000 });
    // Gaps between timer ticks in the page tell how long the window stopped answering.
    await driver.executeScript(`
      window.__gaps = []; let last = performance.now();
      window.__tick = setInterval(() => { const t = performance.now(); window.__gaps.push(t - last); last = t; }, 20);
      window.__t0 = performance.now();`);
    await (await driver.findElement(By.css(".tvo-confirm-actions .tvo-pill-primary"))).click();
    const progressSeen = await waitFor(async () => (await driver.findElements(By.css(".tvo-logs-progress"))).length > 0, { timeoutMs: 10_000 }).catch(() => false);
    await waitFor(
      async () => (await driver.executeScript("return document.querySelectorAll('.tvo-logs-entry').length")) > 0 &&
        (await driver.executeScript("return document.querySelectorAll('.react-flow__node').length")) > 0,
      { timeoutMs: 240_000, intervalMs: 200, message: "imported graph drawn" },
    );
    const result = await driver.executeScript(`
      clearInterval(window.__tick);
      const g = window.__gaps.slice().sort((a, b) => b - a);
      return { endToEndMs: Math.round(performance.now() - window.__t0), longestGapMs: Math.round(g[0]), gapsOver100: g.filter((x) => x > 100).length,
        drawnNodes: document.querySelectorAll('.react-flow__node').length, entries: document.querySelectorAll('.tvo-logs-entry').length };`);
    console.log("import10k " + JSON.stringify({ ...result, progressSeen: !!progressSeen, mem: memory(app) }));
  } finally {
    await app.stop();
  }
});

test("idle at the home view", { timeout: 10 * 60_000 }, async () => {
  await measure(
    "home",
    async (a) => seenOnboarding(a),
    (driver) => waitFor(async () => (await driver.findElements(By.css(".tvo-hero-kind"))).length > 0, { timeoutMs: 20_000 }),
  );
});

test("idle with a 300-node board open, and panning it", { timeout: 15 * 60_000 }, async () => {
  await measure(
    "board300",
    async (a) => {
      seenOnboarding(a);
      writeBoards(path.join(a.dataDir, "vault"), 1, 300);
    },
    (driver) =>
      waitFor(async () => (await driver.executeScript("return document.querySelectorAll('.react-flow__node').length")) === 300, {
        timeoutMs: 30_000,
        message: "300 nodes drawn",
      }),
    async (driver) => ({ pan: [await panFrames(driver, -1), await panFrames(driver, 1)] }),
  );
});

