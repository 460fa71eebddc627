// Main-loop stalls while the page transcribes 30 s of audio (not part of the test suite): the
// page sends the samples once per run through transcribe_whisper_audio with a generated model
// and, meanwhile, pings a plugin command that the shell answers on its main loop every 5 ms. A
// ping's round trip bounds the main loop's gap at that moment from above (it also holds the
// page's own thread and the shell's bridge thread, which the page's 5 ms timer and the probe
// below tell apart).
// SAMPLES_AS=bytes (a Float32Array, default) or list (an array of numbers, the older form).
// With the main-loop probe built (build/e2e/bench/loop_probe) it is preloaded into the program
// (LOOP_PROBE=0 leaves it out, LOOP_PROBE_LIB names another build's), and each run's longest main-loop dispatches are taken apart:
// the main thread's CPU time, its wait for a core, the shell's own handler and posted closures.
// Run: bash e2e/run.sh bench/transcriptionGaps.bench.mjs   (BENCH_RUNS=3 by default)
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import { startTessivo, tessivoBinary } from "../lib/tessivo.mjs";
import { markedSpans, probeEnv, readProbe, summarise } from "./loopProbe.mjs";

const runs = Number(process.env.BENCH_RUNS || 3);
const samplesAs = process.env.SAMPLES_AS || "bytes";
const buildDir = path.resolve(path.dirname(tessivoBinary), "../..");
const tinyModelTool =
  process.env.TINY_MODEL_TOOL || path.join(buildDir, "native/tests/whisper/write_tiny_model");
const probeLibrary =
  process.env.LOOP_PROBE_LIB || path.join(buildDir, "e2e/bench/loop_probe/libloop_probe.so");
const probing = process.env.LOOP_PROBE !== "0" && fs.existsSync(probeLibrary);

test(`main-loop gaps during a 30 s transcription, samples as ${samplesAs}`, async (t) => {
  const modelsDir = fs.mkdtempSync(path.join(os.tmpdir(), "tessivo-bench-models-"));
  const made = spawnSync(tinyModelTool, [path.join(modelsDir, "ggml-base.bin")], { encoding: "utf8" });
  assert.equal(made.status, 0, made.stderr);
  const probeOut = path.join(modelsDir, "probe");
  const app = await startTessivo({
    env: { TESSIVO_WHISPER_MODELS_DIR: modelsDir, ...(probing ? probeEnv(probeLibrary, probeOut) : {}) },
  });
  try {
    for (let run = 0; run < runs; run++) {
      const f = await app.driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         const asList = arguments[0] === "list";
         (async () => {
         const ipc = window.__TESSIVO_IPC__;
         const window30 = new Float32Array(30 * 16000);
         for (let i = 0; i < window30.length; i++) window30[i] = 0.3 * Math.sin(i / 7) + 0.1 * (Math.random() - 0.5);
         const pings = [];
         let running = true;
         const ping = async () => {
           while (running) {
             const sent = performance.now();
             await ipc.invoke("plugin:app|version", {});
             pings.push({ sent, ms: performance.now() - sent });
             await new Promise((r) => setTimeout(r, 5));
           }
         };
         // The page's own thread: how late a 5 ms timer fires.
         const ticks = [];
         const tick = async () => {
           while (running) {
             const sent = performance.now();
             await new Promise((r) => setTimeout(r, 5));
             ticks.push({ sent, late: performance.now() - sent - 5 });
           }
         };
         const ticking = tick();
         const pinging = ping();
         await new Promise((r) => setTimeout(r, 200));
         await ipc.invoke("plugin:app|version", { __probe_mark__: "begin" });
         const begun = performance.now();
         const samples = asList ? Array.from(window30) : window30;
         const call = ipc.invoke("transcribe_whisper_audio", { samples, model: "base" });
         // The page's own work (the list, or the bytes' Base64) holds the page, not the shell.
         const posted = performance.now();
         call.then(
           (s) => ({ ok: true }), (e) => ({ ok: false, error: String(e) })).then(async (result) => {
           const ms = performance.now() - begun;
           running = false;
           await pinging;
           await ticking;
           await ipc.invoke("plugin:app|version", { __probe_mark__: "end" });
           const after = pings.filter((p) => p.sent >= posted);
           const worst = after.reduce((w, p) => (p.ms > w.ms ? p : w), { ms: 0, sent: posted });
           const during = after.map((p) => p.ms).sort((a, b) => a - b);
           const pageLate = ticks.filter((k) => k.sent >= posted).reduce((m, k) => Math.max(m, k.late), 0);
           done({ result, ms, pageLate, slow: after.filter((p) => p.ms > 50).map((p) => [Math.round(p.sent - posted), Math.round(p.ms)]), page: posted - begun, count: during.length, worstAt: worst.sent - posted, max: during.at(-1),
                  p95: during[Math.floor(during.length * 0.95)], median: during[Math.floor(during.length / 2)] });
         });
         })();`,
        samplesAs,
      );
      assert.equal(f.result.ok, true, f.result.error);
      const line =
        `run ${run + 1}: page's own encoding ${f.page.toFixed(0)} ms, transcription ${f.ms.toFixed(0)} ms; ` +
        `${f.count} main-loop pings after the call was posted, ` +
        `median ${f.median.toFixed(1)} ms, p95 ${f.p95.toFixed(1)} ms, max ${f.max.toFixed(1)} ms ` +
        `(sent ${f.worstAt.toFixed(0)} ms after the call); the page's own thread at most ${f.pageLate.toFixed(0)} ms late; ` +
        `slow pings [sent after the call, ms]: ${JSON.stringify(f.slow)}`;
      console.log(line);
      t.diagnostic(line);
    }
    if (probing) {
      await new Promise((r) => setTimeout(r, 500)); // the probe writes every 200 ms
      const events = readProbe(probeOut);
      markedSpans(events).forEach((span, i) => {
        const line = `run ${i + 1} main loop (probe): ${JSON.stringify(summarise(events, span))}`;
        console.log(line);
        t.diagnostic(line);
      });
    }
  } finally {
    await app.stop();
    fs.rmSync(modelsDir, { recursive: true, force: true });
  }
});
