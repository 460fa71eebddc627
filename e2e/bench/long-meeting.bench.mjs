// A two-hour meeting on the real binary (development mode, rule-based, no model): 5,000
// utterances replayed through the test hook in groups of 100, each group flushed as its own
// batch after the buffer's pause. Not part of the test suite. Reports, per batch, the longest
// main-thread task of the page while that batch was fed, analysed, laid out, stored and
// written, for the first thousand utterances and the last; and checks that every utterance is
// in the board file at the end.
//
// Run: bash e2e/run.sh bench/long-meeting.bench.mjs
//   BENCH_UTTERANCES  utterances in all (default 5000)
//   BENCH_BATCH       utterances per batch (default 100)
//   BENCH_RENDERER    "shm" (WEBKIT_DISABLE_DMABUF_RENDERER=1, default) or "default"
//   BENCH_OUT         the figures as JSON (default: tessivo-bench-long-meeting.json in the temp folder)
//
// How the longest task is taken: WebKit has no 'longtask' entries (checked and reported), so a
// probe in the page keeps one message in flight on a MessageChannel; the time between two of
// its turns is the longest stretch the page could not run anything else (script, style,
// layout, paint and garbage collection together). Each gap is counted in the batch whose
// stretch of the replay it began in.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import { By } from "selenium-webdriver";
import { evalAsync, sleep, startTessivo, waitFor, withSettings } from "../lib/tessivo.mjs";

const total = Number(process.env.BENCH_UTTERANCES || 5000);
const perBatch = Number(process.env.BENCH_BATCH || 100);
const renderer = process.env.BENCH_RENDERER || "shm";
const out = process.env.BENCH_OUT || path.join(os.tmpdir(), "tessivo-bench-long-meeting.json");
// The buffer goes 3,000 ms after its last text when it holds 25 characters or more; the rest
// of the stretch is the batch's own work (layout, snapshot at 200 ms, file at 800 ms).
const STEP_MS = 2;
const GROUP_MS = 4600;

const SUBJECTS = ["リリース日程", "予算の配分", "採用計画", "品質の確認", "顧客への説明", "テスト工程", "広報の準備", "契約の更新", "研修の内容", "設備の点検"];
const PREDICATES = ["を来週までに決めたいです", "について担当者と相談します", "はまだ足りていません", "を今月中に進めています", "の見直しが必要だと思います"];

/** 5,000 different meaningful statements, `perBatch` at a time 2 ms apart, groups 4.6 s apart. */
function meeting() {
  const segments = [];
  for (let i = 0; i < total; i++) {
    const group = Math.floor(i / perBatch);
    const subject = SUBJECTS[group % SUBJECTS.length];
    const text = `第${i + 1}項の${subject}${PREDICATES[i % PREDICATES.length]}`;
    segments.push({ t0Ms: 100 + group * GROUP_MS + (i % perBatch) * STEP_MS, text });
  }
  return segments;
}

// The probe: one message always in flight; gaps of 8 ms or more are kept with their start.
const PROBE = `
  const w = window;
  w.__probe = { gaps: [], longtask: typeof PerformanceObserver !== "undefined" &&
    (PerformanceObserver.supportedEntryTypes || []).includes("longtask"), running: true };
  const ch = new MessageChannel();
  let last = performance.now();
  ch.port1.onmessage = () => {
    const now = performance.now();
    if (now - last >= 8) w.__probe.gaps.push([last, now - last]);
    last = now;
    if (w.__probe.running) ch.port2.postMessage(0);
  };
  ch.port2.postMessage(0);
  return w.__probe.longtask;`;

const round = (x) => Math.round(x * 10) / 10;
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = Math.floor(s.length / 2);
  return s.length === 0 ? null : s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

function boardFile(app) {
  const dir = path.join(app.dataDir, "vault");
  const name = fs.readdirSync(dir).find((n) => n.endsWith(".md"));
  return name ? fs.readFileSync(path.join(dir, name), "utf8") : null;
}

test(`a meeting of ${total} utterances in batches of ${perBatch}: the longest task per batch`, { timeout: 30 * 60_000 }, async () => {
  const segments = meeting();
  const batches = Math.ceil(total / perBatch);
  const app = await startTessivo({
    dev: true,
    env: renderer === "shm" ? { WEBKIT_DISABLE_DMABUF_RENDERER: "1" } : {},
    prepare: withSettings({ tessivo_ai_enabled: false }),
  });
  try {
    const { driver } = app;
    await driver.manage().window().setRect({ width: 1280, height: 800 });
    await waitFor(async () => (await driver.findElements(By.css(".tvo-hero-kind")))[0], { timeoutMs: 15000, message: "home view" });
    await (await driver.findElement(By.css(".tvo-hero-kind"))).click();
    await waitFor(async () => (await driver.findElements(By.css(".react-flow__pane")))[0], { message: "graph board" });
    await waitFor(() => driver.executeScript("return window.__TESSIVO_TEST_READY__ === true"), { message: "test hook" });
    await sleep(1500);
    if (process.env.BENCH_HIDE) await driver.executeScript(`for (const e of document.querySelectorAll(${JSON.stringify(process.env.BENCH_HIDE)})) e.style.display = "none"`);
    const longtask = await driver.executeScript(PROBE);
    // The board at rest, before the meeting: what the page's own frames cost on this machine.
    await sleep(3000);
    const idleGaps = await driver.executeScript("const g = window.__probe.gaps; window.__probe.gaps = []; return g");
    const idle = { maxMs: round(Math.max(0, ...idleGaps.map((g) => g[1]))), over50: idleGaps.filter((g) => g[1] > 50).length };
    await driver.executeScript(`
      window.__replay = { began: performance.now(), done: false, error: null };
      window.__TESSIVO_TEST__.replaySegments(${JSON.stringify(segments)}, {}).then(
        () => { window.__replay.done = true; },
        (e) => { window.__replay.error = String(e); window.__replay.done = true; });`);
    const feedMs = segments[segments.length - 1].t0Ms + 10_000;
    await waitFor(() => driver.executeScript("return window.__replay.done"), { timeoutMs: feedMs + 120_000, intervalMs: 1000, message: "replay done" });
    assert.equal(await driver.executeScript("return window.__replay.error"), null);
    await waitFor(() => driver.executeScript("return window.__TESSIVO_TEST__.isAnalyzing() === false"), { timeoutMs: 120_000, message: "analysis done" });
    // The file follows 800 ms after the last change: every utterance, in the log and the data.
    let file = null;
    await waitFor(
      () => {
        file = boardFile(app);
        return file !== null && segments.every((s) => file.includes(`"id":"audio-${s.t0Ms}"`));
      },
      { timeoutMs: 60_000, intervalMs: 500, message: "every utterance in the board file" },
    );
    await sleep(1500);
    const { began, gaps } = await driver.executeScript("window.__probe.running = false; return { began: window.__replay.began, gaps: window.__probe.gaps }");
    const data = JSON.parse(file.match(/```tessivo-data\n([\s\S]*?)\n```/)[1]);
    const logLines = file.split("\n").filter((l) => l.startsWith("- 第"));
    assert.equal(data.entries.length, total, "one log entry per utterance in the data");
    assert.equal(logLines.length, total, "one log line per utterance in the body");

    // Each gap in the stretch of the batch it began in (a batch's stretch: its first text to the next one's).
    const worst = new Array(batches).fill(0);
    for (const [at, dur] of gaps) {
      const b = Math.floor((at - began) / GROUP_MS);
      if (b >= 0) worst[Math.min(b, batches - 1)] = Math.max(worst[Math.min(b, batches - 1)], dur);
    }
    // BENCH_GAPS=1: every stretch over 50 ms, with its batch and where in the batch's stretch it began.
    if (process.env.BENCH_GAPS) {
      for (const [at, dur] of gaps) {
        if (dur > 50) console.log(`gap ${round(dur)} ms in batch ${Math.floor((at - began) / GROUP_MS)} at +${round((at - began) % GROUP_MS)} ms`);
      }
    }
    const firstK = worst.slice(0, Math.ceil(1000 / perBatch));
    const lastK = worst.slice(-Math.ceil(1000 / perBatch));
    const results = {
      machine: { cpus: os.cpus().length, load: os.loadavg().map(round) },
      renderer,
      utterances: total,
      perBatch,
      longtaskEntries: longtask,
      boardAtRest3s: idle,
      nodes: data.nodes.length,
      fileBytes: Buffer.byteLength(file),
      longestTaskPerBatchMs: worst.map(round),
      firstThousand: { maxMs: round(Math.max(...firstK)), medianMs: round(median(firstK)) },
      lastThousand: { maxMs: round(Math.max(...lastK)), medianMs: round(median(lastK)) },
      batchesOver50Ms: worst.filter((w) => w > 50).length,
    };
    console.log(JSON.stringify(results));
    fs.writeFileSync(out, JSON.stringify(results, null, 2));
  } finally {
    await app.stop();
  }
});
