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
import { By, Key } from "selenium-webdriver";
import { sleep, startTessivo, tessivoBinary, waitFor, withSettings } from "../lib/tessivo.mjs";

const buildDir = path.resolve(path.dirname(tessivoBinary), "../..");
const tinyModelTool = path.join(buildDir, "native/tests/whisper/write_tiny_model");
const skip = !fs.existsSync(tinyModelTool) && `no ${tinyModelTool} (build with tests)`;

async function find(driver, css, timeoutMs = 10_000) {
  return waitFor(async () => (await driver.findElements(By.css(css)))[0], { timeoutMs, message: css });
}

/** Before recording: a microphone whose noise the test switches on (`__mic(true)`) and off, and
 *  a record of the native recognizer's results as they reach the page. Its syllables' dips are
 *  silent, or at `arguments[0]` times their level (a voice in a room). */
const SCRIPTED_MICROPHONE = `
  const done = arguments[arguments.length - 1];
  const dip = typeof arguments[0] === "number" ? arguments[0] : 0;
  let gain = null;
  let on = 0;
  // Made now; it may only start with a user's gesture, so the click that starts the recording
  // resumes it.
  const context = new AudioContext({ sampleRate: 16000 });
  const buffer = context.createBuffer(1, 16000 * 2, 16000);
  const data = buffer.getChannelData(0);
  // Syllables: 200 ms of noise, 60 ms of a dip.
  for (let i = 0; i < data.length; i++) data[i] = (i % 4160 < 3200 ? 0.2 : 0.2 * dip) * (Math.random() * 2 - 1);
  const source = context.createBufferSource();
  source.buffer = buffer;
  source.loop = true;
  gain = context.createGain();
  gain.gain.value = on;
  const sink = context.createMediaStreamDestination();
  source.connect(gain);
  gain.connect(sink);
  source.start();
  document.addEventListener("click", () => void context.resume(), { capture: true });
  window.__micContext = context;
  const open = () => sink.stream;
  // true or false, or the gain of a softer voice.
  window.__mic = (loud) => {
    on = loud === true ? 1 : loud || 0;
    if (gain) gain.gain.value = on;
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

/** Runs `body` on the real binary with a generated small model that always says 「テスト」 and
 *  WebKit's synthetic microphones. */
async function withSpeakingModel(body) {
  const modelsDir = fs.mkdtempSync(path.join(os.tmpdir(), "tessivo-e2e-models-"));
  const made = spawnSync(tinyModelTool, [path.join(modelsDir, "ggml-small.bin"), "テスト"], { encoding: "utf8" });
  assert.equal(made.status, 0, made.stderr);
  const app = await startTessivo({ env: { TESSIVO_WHISPER_MODELS_DIR: modelsDir }, prepare: withSettings(), mockMedia: true });
  try {
    await body(app);
  } finally {
    await app.stop();
    fs.rmSync(modelsDir, { recursive: true, force: true });
  }
}

const heard = (driver) => driver.executeScript("return window.__heard");
const mic = (driver, on) => driver.executeScript(`window.__mic(${on})`);

test("every utterance gets its final: two before the stop after quiet, the last one after the stop", { skip, timeout: 120_000 }, async () => {
  await withSpeakingModel(async (app) => {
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
    await waitFor(async () => (await heard(driver)).length >= 2, { timeoutMs: 30_000, message: "two finals while recording" });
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
  });
});

test("speech under way when the recording starts is speech: ten utterances, the first loud from the first frame, give ten finals", { skip, timeout: 180_000 }, async () => {
  await withSpeakingModel(async (app) => {
    const { driver } = app;
    // Dips at half the level: what comes first is no background.
    assert.equal(await driver.executeAsyncScript(SCRIPTED_MICROPHONE, 0.5), "function");
    await (await find(driver, ".tvo-hero-kind")).click();
    await find(driver, ".react-flow__pane");
    // Loud before the microphone opens: its first frame is speech.
    await mic(driver, true);
    await (await find(driver, "button[aria-label='録音を開始']")).click();
    const stopButton = await find(driver, "button[aria-label='録音を停止']", 15_000);
    await waitFor(() => driver.executeScript("return window.__micContext?.state === 'running'"), { timeoutMs: 20_000, message: "the scripted microphone playing" });
    for (let i = 0; i < 10; i++) {
      if (i > 0) await mic(driver, true);
      await sleep(3000);
      await mic(driver, false);
      await sleep(1500);
    }
    // The stop hands out every final still owed, then the session ends.
    await stopButton.click();
    await waitFor(async () => (await heard(driver)).some((h) => h.end), { timeoutMs: 60_000, message: "the session's end" });
    const finals = (await heard(driver)).filter((h) => !h.end);
    assert.deepEqual(
      finals.map((h) => h.index),
      [0, 1, 2, 3, 4, 5, 6, 7, 8, 9],
      JSON.stringify(finals),
    );
  });
});

test("a threshold raised in the tuning panel reaches the running recording: the same soft voice is no longer speech", { skip, timeout: 180_000 }, async () => {
  await withSpeakingModel(async (app) => {
    const { driver } = app;
    assert.equal(await driver.executeAsyncScript(SCRIPTED_MICROPHONE), "function");
    await driver.executeScript(`window.__TESSIVO_IPC__.listen("tessivo://speech-result", (p) => { window.__results = (window.__results ?? 0) + 1; })`);
    await (await find(driver, ".tvo-hero-kind")).click();
    await find(driver, ".react-flow__pane");
    await (await find(driver, "button[aria-label='録音を開始']")).click();
    await find(driver, "button[aria-label='録音を停止']", 15_000);
    await waitFor(() => driver.executeScript("return window.__micContext?.state === 'running'"), { timeoutMs: 20_000, message: "the scripted microphone playing" });
    // A soft voice: about 0.001 rms, over the default threshold (0.00012).
    const soft = async () => {
      await mic(driver, 0.01);
      await sleep(3000);
      await mic(driver, false);
      await sleep(1500);
    };
    await soft();
    await waitFor(async () => (await heard(driver)).length >= 1, { timeoutMs: 20_000, message: "the soft voice heard" });

    await (await driver.findElement(By.css("body"))).click();
    await driver.actions().keyDown(Key.SHIFT).sendKeys("D").keyUp(Key.SHIFT).perform();
    const field = await find(driver, ".tvo-tune-row[data-key='WHISPER_RMS_THRESHOLD'] .tvo-tune-number");
    await field.click();
    await field.sendKeys(Key.END, ...Array(10).fill(Key.BACK_SPACE), "0.004", Key.ENTER);
    await waitFor(async () => JSON.parse((await driver.executeScript("return localStorage.getItem('tessivo_tune_params')")) ?? "{}").WHISPER_RMS_THRESHOLD === 0.004, {
      message: "the threshold set",
    });
    const resultsBefore = await driver.executeScript("return window.__results");
    await soft();
    await soft();
    // Loud speech after it still is speech: its final is the next one, and nothing came between.
    await mic(driver, true);
    await sleep(3000);
    await mic(driver, false);
    await waitFor(async () => (await heard(driver)).length >= 2, { timeoutMs: 20_000, message: "the loud voice heard" });
    assert.deepEqual((await heard(driver)).map((h) => h.index), [0, 1]);
    const resultsAfter = await driver.executeScript("return window.__results");
    assert.ok(resultsAfter > resultsBefore, "the loud voice gave results");
    assert.match(app.log(), /listening with/);
  });
});

test("the microphone chosen in the settings is the one the default engine records from", { skip, timeout: 120_000 }, async () => {
  await withSpeakingModel(async (app) => {
    const { driver } = app;
    // WebKit's synthetic devices: two microphones. Every stream the page opens is noted.
    const mics = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      (async () => {
        const probe = await navigator.mediaDevices.getUserMedia({ audio: true });
        probe.getTracks().forEach((t) => t.stop());
        const all = (await navigator.mediaDevices.enumerateDevices()).filter((d) => d.kind === "audioinput");
        const original = navigator.mediaDevices.getUserMedia.bind(navigator.mediaDevices);
        window.__opened = [];
        Object.defineProperty(navigator.mediaDevices, "getUserMedia", {
          configurable: true,
          value: async (constraints) => {
            const stream = await original(constraints);
            const track = stream.getAudioTracks()[0];
            window.__opened.push({ deviceId: track?.getSettings().deviceId, label: track?.label });
            return stream;
          },
        });
        return all.map((d) => ({ deviceId: d.deviceId, label: d.label }));
      })().then(done, (e) => done(String(e)));
    `);
    assert.ok(Array.isArray(mics) && mics.length >= 2, `two microphones: ${JSON.stringify(mics)}`);
    const second = mics[1];
    await (await find(driver, ".tvo-hero-kind")).click();
    await find(driver, ".react-flow__pane");
    // Chosen as a user does: the speech tab's microphone list, then the dialog's save.
    await (await find(driver, "button[aria-label='設定']")).click();
    await (await find(driver, "button[role='tab']:nth-child(2)")).click();
    const option = await find(driver, `option[value='${second.deviceId}']`);
    await option.click();
    await (await find(driver, "button.tvo-set-save")).click();
    await find(driver, "button.tvo-set-save.saved");
    await (await driver.findElement(By.css("button[aria-label='設定を閉じる']"))).click();
    await (await find(driver, "button[aria-label='録音を開始']")).click();
    await find(driver, "button[aria-label='録音を停止']", 15_000);
    await waitFor(async () => (await driver.executeScript("return window.__opened.length")) >= 1, { timeoutMs: 30_000, message: "the microphone opened" });
    const opened = await driver.executeScript("return window.__opened");
    assert.deepEqual(opened, [{ deviceId: second.deviceId, label: second.label }], JSON.stringify({ opened, mics }));
  });
});
