// Workspace benchmark on the real binary (not part of the test suite):
//  - start-up: process start to the first painted frame of the view start-up lands on, with an
//    empty vault (the home view), with 1 board and with 500 boards (start-up opens the most
//    recent board, so 500 against 1 is the cost of the vault's size), and the switch from that
//    board to the home view listing the 500 boards;
//  - panning a board of 300 nodes: requestAnimationFrame intervals idle, while the canvas is
//    dragged, and dragged again with the WebGL background hidden (its share of each frame).
// Figures go to standard output and to $BENCH_OUT (default: tessivo-bench-workspace.json in the
// temporary folder).
// Run: bash e2e/run.sh bench/workspace.bench.mjs   (BENCH_RUNS=5 by default)
//
// How the start-up time is taken: the program is started through a small wrapper that writes the
// wall-clock time and then exec()s Tessivo (same process), so that time is the process start.
// The page waits for the view's element, then for two animation frames (the first is scheduled
// before painting, the second after it), and takes the wall-clock time there. The shell's own
// TESSIVO_REPORT_FIRST_PAINT figure (the first frame after the page loaded, usually the start-up
// screen) is given beside it.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { Button, By, Origin } from "selenium-webdriver";
import { writeBigBoard, writeBoards } from "./boardFiles.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const realBinary = process.env.TESSIVO_BIN || path.resolve(here, "../../build/native/src/Tessivo");
const runs = Number(process.env.BENCH_RUNS || 5);
const out = process.env.BENCH_OUT || path.join(os.tmpdir(), "tessivo-bench-workspace.json");

// The wrapper records the start time, then becomes Tessivo.
const wrapDir = fs.mkdtempSync(path.join(os.tmpdir(), "tessivo-bench-bin-"));
const wrapper = path.join(wrapDir, "Tessivo");
fs.writeFileSync(
  wrapper,
  `#!/bin/sh\ndate +%s%N > "$TESSIVO_BENCH_SPAWN_FILE"\nexec '${realBinary}' "$@"\n`,
  { mode: 0o755 },
);
process.env.TESSIVO_BIN = wrapper;
const { sleep, startTessivo, waitFor } = await import("../lib/tessivo.mjs");

const RENDER_ENV = { WEBKIT_DISABLE_DMABUF_RENDERER: "1", TESSIVO_REPORT_FIRST_PAINT: "1" };

function seenOnboarding(app) {
  fs.mkdirSync(app.dataDir, { recursive: true });
  fs.writeFileSync(path.join(app.dataDir, "tessivo.json"), JSON.stringify({ tessivo_onboarding_done: true }));
}

/** Resolves, in the page, once `css` matches and two frames have passed: wall-clock ms. When it
 *  matched already at the first look, the time is taken from the start time of the entrance
 *  animation of the home view (the frame it was first drawn in) when there is one, else it is an
 *  upper bound (`already`). */
const PAINTED = `
  const done = arguments[arguments.length - 1];
  const css = arguments[0];
  const wall = (t) => performance.timeOrigin + t;
  const painted = (already) => requestAnimationFrame(() => requestAnimationFrame(() =>
    done({ at: wall(performance.now()), already })));
  if (document.querySelector(css)) {
    const inner = document.querySelector(".tvo-home-inner");
    const starts = (inner ? inner.getAnimations() : []).map((a) => a.startTime).filter(Number.isFinite);
    if (starts.length > 0) done({ at: wall(Math.min(...starts)), already: false, fromAnimation: true });
    else painted(true);
  } else {
    const mo = new MutationObserver(() => {
      if (document.querySelector(css)) { mo.disconnect(); painted(false); }
    });
    mo.observe(document.documentElement, { childList: true, subtree: true });
  }`;

function shellFirstPaint(app) {
  const m = app.log().match(/\[shell\] first paint (\d+) ms after process start/);
  return m ? Number(m[1]) : null;
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = Math.floor(s.length / 2);
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const percentile = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.ceil((p / 100) * s.length) - 1)];
};
const round = (x) => (x === null || x === undefined ? x : Math.round(x * 10) / 10);

const results = { machine: { cpus: os.cpus().length, loadAtStart: os.loadavg().map(round) }, runs };
process.on("exit", () => fs.rmSync(wrapDir, { recursive: true, force: true }));

async function measureStart(app, spawnFile, landingCss, toHome) {
  const { driver } = app;
  const painted = await driver.executeAsyncScript(PAINTED, landingCss);
  const spawnedNs = BigInt(fs.readFileSync(spawnFile, "utf8").trim());
  const spawnedMs = Number(spawnedNs / 1000n) / 1000;
  const figures = {
    landingMs: painted.at - spawnedMs,
    upperBound: painted.already,
    fromAnimation: !!painted.fromAnimation,
    shellFirstPaintMs: shellFirstPaint(app),
  };
  if (toHome) {
    await waitFor(async () => (await driver.findElements(By.css(".tvo-home-btn")))[0], { message: "home button" });
    await sleep(500);
    // Clicked in the page, so the driver's round trip is not counted: the click's handler
    // renders the home view, then two frames pass.
    const home = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const t0 = performance.now();
      document.querySelector(".tvo-home-btn").click();
      const rendered = performance.now() - t0;
      requestAnimationFrame(() => requestAnimationFrame(() => done({
        paintedMs: performance.now() - t0, rendered, cards: document.querySelectorAll(".tvo-board-card").length })));`);
    figures.homeSwitchMs = home.paintedMs;
    figures.homeRenderMs = home.rendered;
    figures.cards = home.cards;
  }
  return figures;
}

test("start-up to the first painted view, with 0, 1 and 500 boards", { timeout: 20 * 60_000 }, async () => {
  for (const [name, count, css, toHome] of [
    ["empty vault (home view)", 0, ".tvo-hero-bubble", false],
    ["1 board (that board)", 1, ".react-flow__node", false],
    ["500 boards (latest board)", 500, ".react-flow__node", true],
  ]) {
    const samples = [];
    let bytes = 0;
    for (let i = 0; i < runs; i++) {
      samples.push(
        await startOnceWrapped((a) => {
          bytes = writeBoards(path.join(a.dataDir, "vault"), count, 30);
        }, css, toHome),
      );
    }
    if (toHome) assert.equal(samples[0].cards, count, "every board on the home view");
    const r = {
      boards: count,
      vaultBytes: bytes,
      landingMs: samples.map((s) => round(s.landingMs)),
      landingMedianMs: round(median(samples.map((s) => s.landingMs))),
      upperBoundRuns: samples.filter((s) => s.upperBound).length,
      exactMedianMs: round(median(samples.filter((s) => !s.upperBound).map((s) => s.landingMs))),
      fromAnimationRuns: samples.filter((s) => s.fromAnimation).length,
      shellFirstPaintMedianMs: round(median(samples.map((s) => s.shellFirstPaintMs ?? NaN))),
    };
    if (toHome) {
      r.homeSwitchMs = samples.map((s) => round(s.homeSwitchMs));
      r.homeSwitchMedianMs = round(median(samples.map((s) => s.homeSwitchMs)));
      r.homeSwitchScriptMedianMs = round(median(samples.map((s) => s.homeRenderMs)));
    }
    results[name] = r;
    console.log(`${name}: ${JSON.stringify(r)}`);
  }
  fs.writeFileSync(out, JSON.stringify(results, null, 2));
});

/** One start with a vault filled by `fill`; the spawn-time file is named in the wrapper's environment. */
async function startOnceWrapped(fill, css, toHome) {
  // The file lives in the run's own folder; its name must be known before the start, so the
  // folder is made here and handed over through the environment.
  const spawnFile = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "tessivo-bench-t-")), "spawn-time");
  const app = await startTessivo({
    env: { ...RENDER_ENV, TESSIVO_BENCH_SPAWN_FILE: spawnFile },
    prepare: async (a) => {
      seenOnboarding(a);
      fill(a);
    },
  });
  try {
    return await measureStart(app, spawnFile, css, toHome);
  } finally {
    await app.stop();
    fs.rmSync(path.dirname(spawnFile), { recursive: true, force: true });
  }
}

/** Records requestAnimationFrame intervals in the page until `__benchStop` is set. */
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

const viewportTransform = (driver) =>
  driver.executeScript("return document.querySelector('.react-flow__viewport').style.transform");

function frameStats(frames) {
  return {
    frames: frames.length,
    medianMs: round(median(frames)),
    p95Ms: round(percentile(frames, 95)),
    maxMs: round(Math.max(...frames)),
    over33Ms: frames.filter((f) => f > 33.4).length,
  };
}

async function recordFrames(driver, during) {
  await driver.executeScript(RECORD);
  await during();
  await driver.executeScript("window.__benchStop = true");
  await sleep(100);
  return (await driver.executeScript("return window.__benchFrames")).filter((x) => x > 0);
}

/** A middle-button drag (the canvas pans on the middle and right buttons) across the pane in
 *  8 px steps of 16 ms, about two seconds of continuous panning; `dir` -1 left, 1 right. */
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

const summary = (rs) => ({
  medianOfMediansMs: round(median(rs.map((r) => r.medianMs))),
  medianP95Ms: round(median(rs.map((r) => r.p95Ms))),
  medianMaxMs: round(median(rs.map((r) => r.maxMs))),
});

test("panning a board of 300 nodes", { timeout: 20 * 60_000 }, async () => {
  const idle = [];
  const panned = [];
  const pannedBare = [];
  for (let i = 0; i < runs; i++) {
    const spawnFile = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "tessivo-bench-t-")), "spawn-time");
    const app = await startTessivo({
      env: { ...RENDER_ENV, TESSIVO_BENCH_SPAWN_FILE: spawnFile },
      prepare: async (a) => {
        seenOnboarding(a);
        writeBigBoard(a.dataDir);
      },
    });
    try {
      const { driver } = app;
      await driver.manage().window().setRect({ width: 1280, height: 800 });
      await waitFor(async () => (await driver.executeScript("return document.querySelectorAll('.react-flow__node').length")) === 300, {
        timeoutMs: 15000,
        message: "300 nodes drawn",
      });
      await sleep(1000);
      // Idle: the animated background alone keeps frames coming.
      idle.push(frameStats(await recordFrames(driver, () => sleep(1000))));
      const before = await viewportTransform(driver);
      const frames = await recordFrames(driver, () => pan(driver, -1));
      const after = await viewportTransform(driver);
      assert.notEqual(after, before, "the drag panned the canvas");
      assert.ok(frames.length > 30, `frames recorded: ${frames.length}`);
      panned.push({ ...frameStats(frames), viewport: { before, after } });
      // The same drag back with the WebGL background hidden: its share of each frame.
      await driver.executeScript("document.querySelector('.tvo-ripple-bg').style.display = 'none'");
      await sleep(300);
      pannedBare.push(frameStats(await recordFrames(driver, () => pan(driver, 1))));
    } finally {
      await app.stop();
      fs.rmSync(path.dirname(spawnFile), { recursive: true, force: true });
    }
  }
  results.pan300 = {
    idle: { perRun: idle, ...summary(idle) },
    panning: { perRun: panned, ...summary(panned) },
    panningWithoutBackground: { perRun: pannedBare, ...summary(pannedBare) },
  };
  results.machine.loadAtEnd = os.loadavg().map(round);
  console.log(`pan 300 nodes: ${JSON.stringify(results.pan300)}`);
  fs.writeFileSync(out, JSON.stringify(results, null, 2));
});
