// Tessivo against a bare GTK 3 + WebKitGTK 4.1 window (e2e/bench/bare_window, built with the
// project) in one run, the two interleaved run by run, both driven through WebKitWebDriver under
// the same Xvfb. Not part of the test suite. Prints one table: each figure for Tessivo, the bare
// window and their ratio (medians over the runs; the machine may be shared, so read the ratios).
//
// Run: BENCH_RUNS=3 bash e2e/run.sh bench/bare-window.bench.mjs
//   TESSIVO_BIN        the Tessivo binary (default: this worktree's build)
//   BARE_WINDOW_BIN    the bare window (default: this worktree's build)
//   BENCH_RUNS         runs of every paired figure (default 3)
//   BENCH_IDLE_S       seconds of each idle CPU reading (default 8)
//   BENCH_SETTLE_MS    wait after a window has drawn before its idle reading (default 12000)
//   BENCH_IMPORT_RUNS  runs of the 10,000-line import (default 1; it may take a minute)
//   BENCH_ONLY         a comma list of the parts to take: paired, pointer, transcription,
//                      consolidation, import (default: all)
//   BENCH_POINTER_RUNS runs of each pointer figure (default: BENCH_RUNS)
//   BENCH_OUT          the figures as JSON (default: tessivo-bench-bare-window.json in the temp folder)
//
// How each figure is taken:
//  - start to painted: a wrapper notes the wall-clock time and exec()s the program; the page
//    notes the time two animation frames after the view's element appeared (the bare page notes
//    it from its own script);
//  - CPU and memory: every process below the driver (the program, its web and network processes,
//    helpers), user + system time over the idle period, and the sum of their resident sets;
//  - pan: requestAnimationFrame intervals during the same middle-button drag on both pages;
//  - transcription: 30 s of the same samples through the page's command and through the
//    project's whisper call alone (transcribe_samples_timing), on a generated tiny model; a
//    trivial command every 20 ms meanwhile (its slowest reply: the page, the bridge thread and
//    the main loop together), and the main loop itself through the preloaded probe
//    (e2e/bench/loop_probe): its longest dispatch, and the most main-thread CPU time in one;
//  - consolidation: the graph store's consolidateDuplicates under Vitest's bench;
//  - import: a 10,000-line text file through the log panel's import, the longest gap between
//    painted frames from the confirmation until the graph is drawn and the window answers again;
//  - pointer: under each of WebKit's two drawing paths, the home view and the 300-node board
//    (the bare window's static page and its 300 boxes): CPU while a real pointer (XTest motion
//    events, e2e/lib/pointer.mjs) moves 300 times 20 ms apart, CPU from 1 s after its last move
//    for 5 s, and the moves the page received; on the board also idle CPU and memory. "default"
//    starts both programs without WEBKIT_DISABLE_DMABUF_RENDERER: the bare window then draws
//    through DMA-BUF, and Tessivo takes the path it picks for the machine.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { Button, By, Origin } from "selenium-webdriver";
import { writeBigBoard, writeBoards } from "./boardFiles.mjs";
import { markedSpans, probeEnv, readProbe, summarise } from "./loopProbe.mjs";
import { countedMoves, countMoves, moveRealPointer, pageBox } from "../lib/pointer.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, "../..");
const build = path.join(repo, "build");
const tessivoBin = process.env.TESSIVO_BIN || path.join(build, "native/src/Tessivo");
const bareBin = process.env.BARE_WINDOW_BIN || path.join(build, "e2e/bench/bare_window/bare_window");
const timingTool = path.join(build, "native/tests/whisper/transcribe_samples_timing");
const probeLibrary = path.join(build, "e2e/bench/loop_probe/libloop_probe.so");
const tinyModelTool = path.join(build, "native/tests/whisper/write_tiny_model");
const runs = Number(process.env.BENCH_RUNS || 3);
const idleSeconds = Number(process.env.BENCH_IDLE_S || 8);
// Start-up work (the board's entrance, the background easing in) ends before an idle reading.
const settleMs = Number(process.env.BENCH_SETTLE_MS || 12_000);
const importRuns = Number(process.env.BENCH_IMPORT_RUNS || 1);
const pointerRuns = Number(process.env.BENCH_POINTER_RUNS || runs);
const only = process.env.BENCH_ONLY ? new Set(process.env.BENCH_ONLY.split(",").map((s) => s.trim())) : null;
const taken = (part) => !only || only.has(part);
const out = process.env.BENCH_OUT || path.join(os.tmpdir(), "tessivo-bench-bare-window.json");
const CLK_TCK = Number(spawnSync("getconf", ["CLK_TCK"], { encoding: "utf8" }).stdout.trim()) || 100;

const { invoke, queueDialogAnswers, sleep, startTessivo, waitFor } = await import("../lib/tessivo.mjs");

// Wrappers that note the start time, then become the program (same process).
const wrapDir = fs.mkdtempSync(path.join(os.tmpdir(), "tessivo-bench-bin-"));
process.on("exit", () => fs.rmSync(wrapDir, { recursive: true, force: true }));
function wrapper(name, binary) {
  const file = path.join(wrapDir, name);
  fs.writeFileSync(file, `#!/bin/sh\ndate +%s%N > "$TESSIVO_BENCH_SPAWN_FILE"\nexec '${binary}' "$@"\n`, { mode: 0o755 });
  return file;
}
const wrapped = { tessivo: wrapper("Tessivo", tessivoBin), bare: wrapper("bare_window", bareBin) };
const RENDER_ENV = { WEBKIT_DISABLE_DMABUF_RENDERER: "1" };

const median = (xs) => {
  const s = xs.filter((x) => Number.isFinite(x)).sort((a, b) => a - b);
  if (s.length === 0) return null;
  const m = Math.floor(s.length / 2);
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const percentile = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.ceil((p / 100) * s.length) - 1)];
};
const round = (x) => (x === null || x === undefined ? x : Math.round(x * 10) / 10);

// ---- processes -------------------------------------------------------------------------------

function procStat(pid) {
  try {
    const text = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
    const rest = text.slice(text.lastIndexOf(")") + 2).split(" ");
    // rest[0] is field 3 (state): ppid field 4, utime 14, stime 15.
    return { ppid: Number(rest[1]), ticks: Number(rest[11]) + Number(rest[12]) };
  } catch {
    return null;
  }
}

/** Every process below `root` (not `root` itself). */
function descendants(root) {
  const children = new Map();
  for (const name of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    const st = procStat(name);
    if (!st) continue;
    if (!children.has(st.ppid)) children.set(st.ppid, []);
    children.get(st.ppid).push(Number(name));
  }
  const found = [];
  const queue = [...(children.get(root) ?? [])];
  while (queue.length) {
    const pid = queue.shift();
    found.push(pid);
    queue.push(...(children.get(pid) ?? []));
  }
  return found;
}

function ticksOf(pids) {
  const m = new Map();
  for (const pid of pids) {
    const st = procStat(pid);
    if (st) m.set(pid, st.ticks);
  }
  return m;
}

/** CPU of the whole tree over `seconds`, in % of one core. */
const idleCpu = (app, seconds) => cpuWhile(app, () => sleep(seconds * 1000));

/** CPU of the whole tree while `during` runs, in % of one core. */
async function cpuWhile(app, during) {
  const before = ticksOf(descendants(app.driverPid));
  const t0 = performance.now();
  await during();
  const after = ticksOf(descendants(app.driverPid));
  const wall = (performance.now() - t0) / 1000;
  let used = 0;
  for (const [pid, t] of after) used += t - (before.get(pid) ?? 0);
  return (used / CLK_TCK / wall) * 100;
}

/** Resident memory of the whole tree, MiB. */
function residentMiB(app) {
  let kib = 0;
  for (const pid of descendants(app.driverPid)) {
    try {
      const m = fs.readFileSync(`/proc/${pid}/status`, "utf8").match(/^VmRSS:\s+(\d+) kB/m);
      if (m) kib += Number(m[1]);
    } catch {
      // gone meanwhile
    }
  }
  return kib / 1024;
}

// ---- starting the two programs ---------------------------------------------------------------

function seenOnboarding(a) {
  fs.mkdirSync(a.dataDir, { recursive: true });
  fs.writeFileSync(path.join(a.dataDir, "tessivo.json"), JSON.stringify({ tessivo_onboarding_done: true }));
}

const bigBoard = (a) => writeBigBoard(a.dataDir);

/** Starts a program with a spawn-time file; `fill` prepares its home. */
async function start(which, { fill, env = {}, args = [], renderEnv = RENDER_ENV } = {}) {
  const spawnFile = path.join(wrapDir, `spawn-${process.hrtime.bigint()}`);
  const common = { env: { ...renderEnv, ...env, TESSIVO_BENCH_SPAWN_FILE: spawnFile } };
  const app =
    which === "tessivo"
      ? await startTessivoAs(wrapped.tessivo, { ...common, prepare: async (a) => { seenOnboarding(a); fill?.(a); } })
      : await startTessivo({ ...common, binary: wrapped.bare, browserName: "BareWindow", args });
  app.spawnedMs = () => Number(BigInt(fs.readFileSync(spawnFile, "utf8").trim()) / 1000n) / 1000;
  const stop = app.stop;
  app.stop = async () => {
    await stop();
    fs.rmSync(spawnFile, { force: true });
  };
  await app.driver.manage().window().setRect({ width: 1280, height: 800 });
  return app;
}

// startTessivo reads TESSIVO_BIN when its module loads; the wrapper is passed as its binary, and
// the bridge waited for here. Only the bridge, not the whole load: the page may draw its view
// before its load event, and a probe that looks only then finds the view drawn long ago.
async function startTessivoAs(binary, options) {
  const app = await startTessivo({ ...options, binary, browserName: "Tessivo" });
  await app.driver.wait(
    () => app.driver.executeScript("return location.protocol === 'app:' && typeof window.__TESSIVO_IPC__ === 'object'"),
    15_000,
  );
  return app;
}

/** Resolves, in the page, once `css` matches and two frames have passed: wall-clock ms. When it
 *  matched already at the first look, the home view's entrance animation start is the time it
 *  was first drawn; without one, the figure is an upper bound. */
const PAINTED = `
  const done = arguments[arguments.length - 1];
  const css = arguments[0];
  const wall = (t) => performance.timeOrigin + t;
  if (window.__painted) { done({ at: window.__painted }); return; }
  const painted = (already) => requestAnimationFrame(() => requestAnimationFrame(() =>
    done({ at: wall(performance.now()), already })));
  if (document.querySelector(css)) {
    const inner = document.querySelector(".tvo-home-inner");
    const starts = (inner ? inner.getAnimations() : []).map((a) => a.startTime).filter(Number.isFinite);
    if (starts.length > 0) done({ at: wall(Math.min(...starts)) });
    else painted(true);
  } else {
    const mo = new MutationObserver(() => {
      if (document.querySelector(css)) { mo.disconnect(); painted(false); }
    });
    mo.observe(document.documentElement, { childList: true, subtree: true });
  }`;

async function paintedAfterStart(app, css) {
  const painted = await app.driver.executeAsyncScript(PAINTED, css);
  return painted.at - app.spawnedMs();
}

// ---- panning ---------------------------------------------------------------------------------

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

async function recordFrames(driver, during) {
  await driver.executeScript(RECORD);
  await during();
  await driver.executeScript("window.__benchStop = true");
  await sleep(100);
  return (await driver.executeScript("return window.__benchFrames")).filter((x) => x > 0);
}

/** A middle-button drag across the pane in 8 px steps of 16 ms (about two seconds). */
async function pan(driver, paneCss, dir) {
  const pane = await driver.findElement(By.css(paneCss));
  const { width } = await pane.getRect();
  const reach = Math.min(400, Math.floor(width / 2) - 20);
  let actions = driver.actions({ async: true }).move({ origin: pane, x: -dir * reach }).press(Button.MIDDLE);
  for (let s = 0; s < Math.floor((2 * reach) / 8); s++) {
    actions = actions.move({ origin: Origin.POINTER, x: dir * 8, y: s % 2 ? 2 : -2, duration: 16 });
  }
  await actions.release(Button.MIDDLE).perform();
}

async function panFrameMs(driver, paneCss, layerCss) {
  const transform = () => driver.executeScript(`return document.querySelector('${layerCss}').style.transform`);
  const before = await transform();
  const frames = await recordFrames(driver, () => pan(driver, paneCss, -1));
  assert.notEqual(await transform(), before, "the drag panned the view");
  return median(frames);
}

// ---- the runs --------------------------------------------------------------------------------

const figures = {};
const note = (key, side, value) => {
  figures[key] ??= { tessivo: [], bare: [] };
  figures[key][side].push(value);
};

test("Tessivo against the bare window, interleaved", { timeout: 60 * 60_000 }, async () => {
  assert.ok(fs.existsSync(bareBin), `${bareBin} is missing: bash scripts/build.sh`);
  for (let run = 0; run < (taken("paired") ? runs : 0); run++) {
    // The bare window: first paint, idle and memory at its static page, then its 300-box page.
    let bare = await start("bare");
    try {
      note("firstPaint", "bare", await paintedAfterStart(bare, "#ready"));
      await sleep(settleMs);
      note("idleHome", "bare", await idleCpu(bare, idleSeconds));
      note("memHome", "bare", residentMiB(bare));
    } finally {
      await bare.stop();
    }

    // Tessivo, empty vault: first paint of the home view, idle CPU and memory there.
    let app = await start("tessivo");
    try {
      note("firstPaint", "tessivo", await paintedAfterStart(app, ".tvo-hero-bubble"));
      await sleep(settleMs);
      note("idleHome", "tessivo", await idleCpu(app, idleSeconds));
      note("memHome", "tessivo", residentMiB(app));
    } finally {
      await app.stop();
    }

    bare = await start("bare", { args: ["board"] });
    try {
      await waitFor(() => bare.driver.executeScript("return document.querySelectorAll('.node').length === 300"));
      await sleep(settleMs);
      note("idleBoard", "bare", await idleCpu(bare, idleSeconds));
      note("memBoard", "bare", residentMiB(bare));
      note("pan", "bare", await panFrameMs(bare.driver, "#pane", "#layer"));
    } finally {
      await bare.stop();
    }

    // Tessivo, one board of 300 nodes.
    app = await start("tessivo", { fill: bigBoard });
    try {
      await waitFor(() => app.driver.executeScript("return document.querySelectorAll('.react-flow__node').length === 300"), {
        timeoutMs: 60_000,
        message: "300 nodes drawn",
      });
      await sleep(settleMs);
      note("idleBoard", "tessivo", await idleCpu(app, idleSeconds));
      note("memBoard", "tessivo", residentMiB(app));
      note("pan", "tessivo", await panFrameMs(app.driver, ".react-flow__pane", ".react-flow__viewport"));
    } finally {
      await app.stop();
    }

    // Start to the painted board, with 1 and with 500 boards in the vault.
    for (const count of [1, 500]) {
      app = await start("tessivo", { fill: (a) => writeBoards(path.join(a.dataDir, "vault"), count, 30) });
      try {
        note(`board${count}`, "tessivo", await paintedAfterStart(app, ".react-flow__node"));
      } finally {
        await app.stop();
      }
    }
  }

  // A figure that cannot be taken is reported as missing; the table is printed whatever happens.
  for (const [name, step] of [
    ["pointer", pointerRows],
    ["transcription", async () => {
      transcription();
      await transcriptionThroughPage();
    }],
    ["consolidation", async () => consolidation()],
    ["import", textImport],
  ]) {
    if (!taken(name)) continue;
    try {
      await step();
    } catch (e) {
      console.log(`${name}: not measured: ${e.message.split("\n")[0]}`);
    }
  }
  report();
});

// ---- the pointer -----------------------------------------------------------------------------

/** The two drawing paths: the environment each program starts with. The e2e helpers' own
 *  environment never sets the variable, so "default" leaves it out. */
const RENDERERS = { shm: { WEBKIT_DISABLE_DMABUF_RENDERER: "1" }, default: {} };

/** CPU while the pointer moves and from 1 s after it stops, and the moves the page saw. */
async function pointerFigures(app, key) {
  const { driver } = app;
  await countMoves(driver);
  const box = await pageBox(driver);
  const t0 = performance.now();
  const moving = await cpuWhile(app, () => moveRealPointer(box, { count: 300, intervalMs: 20 }));
  const sentMs = performance.now() - t0;
  await sleep(1000);
  note(`${key}Moving`, app.side, moving);
  note(`${key}After`, app.side, await idleCpu(app, 5));
  // Moves still on their way when the pointer stopped have had a second to arrive.
  note(`${key}Moves`, app.side, await countedMoves(driver));
  note(`${key}SendMs`, app.side, sentMs);
}

async function pointerRows() {
  for (let run = 0; run < pointerRuns; run++) {
    for (const [renderer, renderEnv] of Object.entries(RENDERERS)) {
      for (const view of ["home", "board"]) {
        const key = `${renderer}${view === "home" ? "Home" : "Board"}`;
        for (const side of ["bare", "tessivo"]) {
          const app =
            side === "bare"
              ? await start("bare", { renderEnv, args: [view] })
              : await start("tessivo", { renderEnv, fill: view === "board" ? bigBoard : undefined });
          app.side = side;
          try {
            const ready =
              side === "bare"
                ? `return document.getElementById("${view === "home" ? "ready" : "pane"}") !== null`
                : view === "home"
                  ? "return document.querySelector('.tvo-hero-bubble') !== null"
                  : "return document.querySelectorAll('.react-flow__node').length === 300";
            await waitFor(() => app.driver.executeScript(ready), { timeoutMs: 60_000, message: `${side} ${view} drawn` });
            await sleep(settleMs);
            if (view === "board") {
              note(`${renderer}IdleBoard`, side, await idleCpu(app, idleSeconds));
              note(`${renderer}MemBoard`, side, residentMiB(app));
            }
            await pointerFigures(app, key);
          } finally {
            await app.stop();
          }
        }
      }
    }
  }
}

// ---- transcription ---------------------------------------------------------------------------

const SAMPLE_SECONDS = 30;
// The same samples in the page and in the file: a tone with a little seeded noise.
const SAMPLES_SOURCE = `(n) => {
  let seed = 12345;
  const out = new Array(n);
  for (let i = 0; i < n; i++) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    out[i] = 0.3 * Math.sin(i / 7) + 0.1 * (seed / 2147483648 - 0.5);
  }
  return out;
}`;
const modelsDir = fs.mkdtempSync(path.join(os.tmpdir(), "tessivo-bench-models-"));
process.on("exit", () => fs.rmSync(modelsDir, { recursive: true, force: true }));

function transcription() {
  const model = path.join(modelsDir, "ggml-base.bin");
  const made = spawnSync(tinyModelTool, [model], { encoding: "utf8" });
  assert.equal(made.status, 0, made.stderr);
  const samples = Float32Array.from(eval(SAMPLES_SOURCE)(SAMPLE_SECONDS * 16000));
  const file = path.join(modelsDir, "samples.f32");
  fs.writeFileSync(file, Buffer.from(samples.buffer));
  const timed = spawnSync(timingTool, ["base", file, String(Math.max(3, runs))], {
    encoding: "utf8",
    env: { ...process.env, TESSIVO_WHISPER_MODELS_DIR: modelsDir },
  });
  assert.equal(timed.status, 0, timed.stderr);
  note("transcription", "bare", Number(timed.stdout.trim()));
}

async function transcriptionThroughPage() {
  const probeOut = path.join(modelsDir, "probe");
  const probing = fs.existsSync(probeLibrary);
  const app = await start("tessivo", {
    env: { TESSIVO_WHISPER_MODELS_DIR: modelsDir, ...(probing ? probeEnv(probeLibrary, probeOut) : {}) },
  });
  try {
    for (let i = 0; i < Math.max(3, runs); i++) {
      const r = await app.driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         // As the page sends them: a Float32Array, which the bridge sends as its bytes.
         const samples = Float32Array.from((${SAMPLES_SOURCE})(arguments[0] * 16000));
         const ipc = window.__TESSIVO_IPC__;
         const pings = [];
         let running = true;
         const pinging = (async () => {
           while (running) {
             const sent = performance.now();
             await ipc.invoke("plugin:app|version", {});
             pings.push(performance.now() - sent);
             await new Promise((r) => setTimeout(r, 20));
           }
         })();
         await ipc.invoke("plugin:app|version", { __probe_mark__: "begin" });
         const begun = performance.now();
         ipc.invoke("transcribe_whisper_audio", { samples, model: "base" }).then(
           () => performance.now() - begun, (e) => "error: " + e).then(async (ms) => {
             running = false;
             await pinging;
             await ipc.invoke("plugin:app|version", { __probe_mark__: "end" });
             done({ ms, maxPing: Math.max(...pings), p95Ping: pings.sort((a, b) => a - b)[Math.floor(pings.length * 0.95)] });
           });`,
        SAMPLE_SECONDS,
      );
      assert.equal(typeof r.ms, "number", String(r.ms));
      note("transcription", "tessivo", r.ms);
      note("mainLoopGap", "tessivo", r.maxPing);
    }
    if (probing) {
      await sleep(500); // the probe writes every 200 ms
      const events = readProbe(probeOut);
      for (const span of markedSpans(events)) {
        const s = summarise(events, span);
        note("mainLoopDispatch", "tessivo", s.worstDispatch);
        note("mainLoopCpu", "tessivo", s.mostCpuInADispatch);
      }
    }
  } finally {
    await app.stop();
  }
}

// ---- consolidation ---------------------------------------------------------------------------

function consolidation() {
  const json = path.join(modelsDir, "consolidation.json");
  const r = spawnSync(
    "npx",
    ["vitest", "bench", "--run", "graph/consolidate.bench.ts", "--outputJson", json],
    { cwd: path.join(repo, "frontend"), encoding: "utf8", env: { ...process.env, BENCH_RUNS: String(Math.max(1, runs)) } },
  );
  assert.equal(r.status, 0, r.stderr || r.stdout);
  const report = JSON.parse(fs.readFileSync(json, "utf8"));
  for (const b of report.files[0].groups[0].benchmarks) {
    note(`consolidate${parseInt(b.name, 10)}`, "tessivo", b.median ?? b.mean);
  }
}

// ---- text import -----------------------------------------------------------------------------

const IMPORT_SENTENCES = [
  "そもそも今日のゴールは新料金プランの方針決めです",
  "料金は月額制と年額制の二つを用意したい",
  "あるいは従量課金という選択肢もある",
  "しかし従量課金は請求が複雑になる懸念があります",
  "つまり月額制と年額制で進めましょう",
  "営業チームの人員は足りないので、採用を強化する予定です",
  "モノリスだとデプロイ頻度が月1回に制限される",
  "技術的負債を先に解消しないと品質を担保できない",
];

async function textImport() {
  for (let i = 0; i < importRuns; i++) {
    const app = await start("tessivo", {
      fill: (a) =>
        fs.writeFileSync(
          path.join(a.home, "meeting.txt"),
          Array.from({ length: 10_000 }, (_, k) => `${IMPORT_SENTENCES[k % IMPORT_SENTENCES.length]} ${k + 1}`).join("\n"),
        ),
    });
    try {
      const { driver } = app;
      const find = (css) => waitFor(async () => (await driver.findElements(By.css(css)))[0], { timeoutMs: 15_000, message: css });
      await (await find(".tvo-hero-kind")).click();
      await find(".react-flow__pane");
      await queueDialogAnswers(driver, [path.join(app.home, "meeting.txt")]);
      await (await find('button[title="テキストファイルを読み込んでグラフ化"]')).click();
      await find(".tvo-confirm-actions .tvo-pill-primary");
      await driver.executeScript(`${RECORD}; window.__benchClicked = performance.now();
        document.querySelector(".tvo-confirm-actions .tvo-pill-primary").click();`);
      // Done: the imported nodes are drawn; the gaps are read 2 s later (the first frames after).
      const t0 = Date.now();
      let drawnMs = null;
      while (drawnMs === null && Date.now() - t0 < 240_000) {
        await sleep(250);
        drawnMs = await driver.executeScript(
          "return document.querySelectorAll('.react-flow__node').length > 0 ? performance.now() - window.__benchClicked : null",
        );
      }
      assert.ok(drawnMs !== null, "the imported graph was drawn within 4 minutes");
      await sleep(2000);
      note("importFrozen", "tessivo", await driver.executeScript("return Math.max(...window.__benchFrames)"));
      note("importEndToEnd", "tessivo", drawnMs);
      assert.ok((await invoke(driver, "plugin:app|version")).ok, "the window answers");
    } finally {
      await app.stop();
    }
  }
}

// ---- the table -------------------------------------------------------------------------------

function report() {
  const m = (key, side) => median(figures[key]?.[side] ?? []);
  const rows = [
    ["idle CPU at the home view, % of one core", "idleHome", "idleHome"],
    ["idle CPU, 300-node board open, %", "idleBoard", "idleBoard"],
    ["start to the first painted home view, empty vault, ms", "firstPaint", "firstPaint"],
    ["start to the painted board, 1 board, ms", "board1", "firstPaint"],
    ["start to the painted board, 500 boards, ms", "board500", "firstPaint"],
    ["frame interval while panning 300 nodes, ms", "pan", "pan"],
    ["resident memory (all processes), home, MiB", "memHome", "memHome"],
    ["resident memory (all processes), 300-node board, MiB", "memBoard", "memBoard"],
    ["slowest reply to a trivial command during a 30 s transcription, ms", "mainLoopGap", null],
    ["longest main-loop dispatch during it (probe), ms", "mainLoopDispatch", null],
    ["most main-thread CPU time in one dispatch during it (probe), ms", "mainLoopCpu", null],
    ["30 s transcription: through the page / the whisper call alone, ms", "transcription", "transcription"],
    ["consolidation of duplicates, 2,000 nodes, ms", "consolidate2000", null],
    ["consolidation of duplicates, 5,000 nodes, ms", "consolidate5000", null],
    ["10,000-line import: window frozen (longest frame gap), ms", "importFrozen", null],
    ["10,000-line import: confirmation to the graph drawn, ms", "importEndToEnd", null],
  ];
  for (const [renderer, name] of [["shm", "shared memory"], ["default", "default"]]) {
    for (const [view, where] of [["Home", "home view"], ["Board", "300-node board"]]) {
      const k = `${renderer}${view}`;
      rows.push(
        [`pointer over the ${where}, ${name} path: CPU while moving, %`, `${k}Moving`, `${k}Moving`],
        [`pointer over the ${where}, ${name} path: CPU from 1 s after it stops, %`, `${k}After`, `${k}After`],
        [`pointer over the ${where}, ${name} path: moves the page received, of 300`, `${k}Moves`, `${k}Moves`],
      );
    }
    rows.push(
      [`idle CPU, 300-node board open, ${name} path, %`, `${renderer}IdleBoard`, `${renderer}IdleBoard`],
      [`resident memory (all processes), 300-node board, ${name} path, MiB`, `${renderer}MemBoard`, `${renderer}MemBoard`],
    );
  }
  const table = rows.map(([label, key, bareKey]) => {
    const t = m(key, "tessivo");
    const b = bareKey ? m(bareKey, "bare") : null;
    return { figure: label, tessivo: round(t), bare: round(b), ratio: t !== null && b ? Math.round((t / b) * 100) / 100 : null };
  });
  const lines = [
    `binary: ${tessivoBin}; runs: ${runs}; idle: ${idleSeconds} s; cores: ${os.availableParallelism()}; load: ${os.loadavg().map(round).join(" ")}`,
    "| figure | Tessivo | bare window | ratio |",
    "|---|---|---|---|",
    ...table.map((r) => `| ${r.figure} | ${r.tessivo ?? "–"} | ${r.bare ?? "–"} | ${r.ratio ?? "–"} |`),
  ];
  console.log(lines.join("\n"));
  fs.writeFileSync(out, JSON.stringify({ binary: tessivoBin, runs, table, samples: figures }, null, 2));
}
