// Live speech on the real binary: the page's microphone replaced by a scripted one (speech-loud
// noise switched on and off), recording through the record button as a user does, on a generated
// speaking model. Every utterance gets its final: the ones followed by quiet while recording, and
// the one spoken right before the stop after it.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import { By } from "selenium-webdriver";
import { sleep, startTessivo, tessivoBinary, waitFor, withSettings } from "../lib/tessivo.mjs";

const buildDir = path.resolve(path.dirname(tessivoBinary), "../..");
const tinyModelTool = path.join(buildDir, "native/tests/whisper/write_tiny_model");
const skip = !fs.existsSync(tinyModelTool) && `no ${tinyModelTool} (build with tests)`;

async function find(driver, css, timeoutMs = 10_000) {
  return waitFor(async () => (await driver.findElements(By.css(css)))[0], { timeoutMs, message: css });
}

/** Before recording: a microphone whose noise the test switches on (`__mic(true)`) and off, and
 *  a record of the native recognizer's results as they reach the page. */
const SCRIPTED_MICROPHONE = `
  const done = arguments[arguments.length - 1];
  let gain = null;
  let on = false;
  // Made when the page opens the microphone, where the page may start audio.
  const open = () => {
    const context = new AudioContext({ sampleRate: 16000 });
    const buffer = context.createBuffer(1, 16000 * 2, 16000);
    const data = buffer.getChannelData(0);
    // Syllables: 200 ms of noise, 60 ms of quiet.
    for (let i = 0; i < data.length; i++) data[i] = i % 4160 < 3200 ? 0.2 * (Math.random() * 2 - 1) : 0;
    const source = context.createBufferSource();
    source.buffer = buffer;
    source.loop = true;
    gain = context.createGain();
    gain.gain.value = on ? 1 : 0;
    const sink = context.createMediaStreamDestination();
    source.connect(gain);
    gain.connect(sink);
    source.start();
    void context.resume();
    window.__micContext = context;
    return sink.stream;
  };
  window.__mic = (loud) => {
    on = loud;
    if (gain) gain.gain.value = loud ? 1 : 0;
  };
  Object.defineProperty(navigator.mediaDevices, "getUserMedia", { configurable: true, value: async () => open() });
  window.__heard = [];
  const t0 = performance.now();
  window.__TESSIVO_IPC__.listen("tessivo://speech-result", (p) => {
    if (p.isFinal) window.__heard.push({ index: p.resultIndex, text: p.transcript, at: performance.now() - t0 });
  });
  window.__TESSIVO_IPC__.listen("tessivo://speech-end", () => window.__heard.push({ end: true, at: performance.now() - t0 }));
  window.__now = () => performance.now() - t0;
  done(typeof navigator.mediaDevices.getUserMedia);
`;

const heard = (driver) => driver.executeScript("return window.__heard");
const mic = (driver, on) => driver.executeScript(`window.__mic(${on})`);

test("every utterance gets its final: two before the stop after quiet, the last one after the stop", { skip, timeout: 120_000 }, async () => {
  const modelsDir = fs.mkdtempSync(path.join(os.tmpdir(), "tessivo-e2e-models-"));
  const made = spawnSync(tinyModelTool, [path.join(modelsDir, "ggml-small.bin"), "テスト"], { encoding: "utf8" });
  assert.equal(made.status, 0, made.stderr);
  const app = await startTessivo({ env: { TESSIVO_WHISPER_MODELS_DIR: modelsDir }, prepare: withSettings(), mockMedia: true });
  try {
    const { driver } = app;
    assert.equal(await driver.executeAsyncScript(SCRIPTED_MICROPHONE), "function");
    await (await find(driver, ".tvo-hero-kind")).click();
    await find(driver, ".react-flow__pane");
    await (await find(driver, "button[aria-label='録音を開始']")).click();
    const stopButton = await find(driver, "button[aria-label='録音を停止']", 15_000);
    await waitFor(() => driver.executeScript("return window.__micContext?.state === 'running' && window.__micContext.currentTime > 0.5"), {
      message: "the scripted microphone playing",
    });

    for (let i = 0; i < 2; i++) {
      await mic(driver, true);
      await sleep(3000);
      await mic(driver, false);
      await sleep(1500);
    }
    await waitFor(async () => (await heard(driver)).length >= 2, { timeoutMs: 8000, message: "two finals while recording" });
    await sleep(1000);
    const before = await heard(driver);
    assert.deepEqual(before.map((h) => `${h.index} ${h.text}`), ["0 テスト", "1 テスト"], JSON.stringify(before));

    // One more, and the stop right after it: no quiet has ended it yet.
    await mic(driver, true);
    await sleep(2500);
    const stoppedAt = await driver.executeScript("return window.__now()");
    await stopButton.click();
    await waitFor(async () => (await heard(driver)).some((h) => h.end), { timeoutMs: 15_000, message: "the session's end" });
    const all = await heard(driver);
    assert.deepEqual(all.slice(2).map((h) => (h.end ? "end" : `${h.index} ${h.text}`)), ["2 テスト", "end"], JSON.stringify(all));
    assert.ok(all[2].at > stoppedAt, `the last final came after the stop: ${all[2].at} > ${stoppedAt}`);
    assert.doesNotMatch(app.log(), /transcription failed/);
    // The page hands out the final that came after the stop: three utterances in the board's log.
    const logged = () => driver.executeScript("return [...document.querySelectorAll('.tvo-logs-text')].map((e) => e.textContent)");
    await waitFor(async () => (await logged()).length >= 3, { timeoutMs: 5000, message: "three utterances in the log" });
    await sleep(500);
    assert.deepEqual(await logged(), ["テスト", "テスト", "テスト"]);
  } finally {
    await app.stop();
    fs.rmSync(modelsDir, { recursive: true, force: true });
  }
});
