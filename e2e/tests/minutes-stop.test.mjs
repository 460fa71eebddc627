// A minutes board stopped while the last utterance is still being spoken, on the real binary with
// a scripted microphone and a generated speaking model: the final the recognizer hands out after
// the stop is in the editor and in the final polish, with the model off and on (a fake Ollama on
// 127.0.0.1:11434, as the other minutes tests; page audio stays silent in a network namespace).
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import { By } from "selenium-webdriver";
import { startFakeOllama } from "../lib/fakeOllama.mjs";
import { grabWindow } from "../lib/screens.mjs";
import { LOUD_QUIET_MICROPHONE, speak } from "../lib/scriptedMic.mjs";
import { sleep, startTessivo, tessivoBinary, waitFor, withSettings } from "../lib/tessivo.mjs";

const tinyModelTool = path.join(path.resolve(path.dirname(tessivoBinary), "../.."), "native/tests/whisper/write_tiny_model");
const skip = !fs.existsSync(tinyModelTool) && `no ${tinyModelTool} (build with tests)`;
const WORD = "テスト";


const find = (driver, css, timeoutMs = 10_000) => waitFor(async () => (await driver.findElements(By.css(css)))[0], { timeoutMs, message: css });
/** What the editor shows after the minutes: the finals not formatted yet. */
const rawText = (driver) => driver.executeScript("return [...document.querySelectorAll('.tvo-minutes .cm-raw')].map((e) => e.textContent).join('|')");
const count = (text) => (text.match(new RegExp(WORD, "g")) ?? []).length;

/** Records three utterances on a new minutes board, stopping while the third is being spoken. */
async function recordAndStopMidUtterance(driver) {
  assert.equal(await driver.executeAsyncScript(LOUD_QUIET_MICROPHONE), "function");
  const kinds = await waitFor(async () => {
    const list = await driver.findElements(By.css(".tvo-hero-kind"));
    return list.length >= 2 ? list : null;
  }, { timeoutMs: 15_000, message: "home view" });
  for (const k of kinds) if ((await k.getAttribute("textContent")).includes("議事録")) await k.click();
  await find(driver, ".tvo-minutes .cm-editor");
  await (await find(driver, "button[aria-label='録音を開始']")).click();
  const stop = await find(driver, "button[aria-label='録音を停止']", 15_000);
  await waitFor(() => driver.executeScript("return (window.__micTime?.() ?? 0) > 0.5"), { message: "the scripted microphone playing", timeoutMs: 60_000 });
  for (let i = 0; i < 2; i++) {
    await speak(driver, true);
    await sleep(3000);
    await speak(driver, false);
    await sleep(1500);
  }
  await waitFor(async () => count(await rawText(driver)) >= 2, { timeoutMs: 10_000, message: "two finals while recording" });
  // The third utterance is still under way when the stop comes: no quiet has ended it.
  await speak(driver, true);
  await sleep(2500);
  await stop.click();
}

test("with the model off, the utterance under way at the stop reaches the editor", { skip, timeout: 120_000 }, async () => {
  const modelsDir = fs.mkdtempSync(path.join(os.tmpdir(), "tessivo-e2e-models-"));
  const made = spawnSync(tinyModelTool, [path.join(modelsDir, "ggml-small.bin"), WORD], { encoding: "utf8" });
  assert.equal(made.status, 0, made.stderr);
  const app = await startTessivo({
    env: { TESSIVO_WHISPER_MODELS_DIR: modelsDir },
    prepare: withSettings({ tessivo_ai_enabled: false }),
    mockMedia: true,
  });
  try {
    const { driver } = app;
    await recordAndStopMidUtterance(driver);
    await waitFor(async () => count(await rawText(driver)) === 3, { timeoutMs: 15_000, message: "the third utterance in the editor" });
    // The polish ran after it came: it says the model is off, and the editor still shows all three.
    await waitFor(async () => (await driver.findElements(By.css(".tvo-minutes-banner"))).length > 0, { timeoutMs: 15_000, message: "the polish's banner" });
    assert.equal(count(await rawText(driver)), 3);
    const shot = await grabWindow(driver, "minutes-final-after-stop");
    assert.ok(fs.statSync(shot).size > 10_000, "the minutes screenshot holds a drawn window");
  } finally {
    await app.stop();
    fs.rmSync(modelsDir, { recursive: true, force: true });
  }
});

test("with a model on, the utterance under way at the stop is in the editor and in the polish proposal", { skip, timeout: 150_000 }, async () => {
  const modelsDir = fs.mkdtempSync(path.join(os.tmpdir(), "tessivo-e2e-models-"));
  const made = spawnSync(tinyModelTool, [path.join(modelsDir, "ggml-small.bin"), WORD], { encoding: "utf8" });
  assert.equal(made.status, 0, made.stderr);
  const ollama = await startFakeOllama(({ user }) => {
    let json = null;
    try {
      json = JSON.parse(user);
    } catch {
      // Not a minutes call.
    }
    // Realtime passes leave the raw text as it is; the polish gives back what it was sent.
    if (typeof json?.raw_tail === "string") return JSON.stringify({ operations: [{ type: "replaceFull", markdown: `## 議事録\n\n${json.raw_tail}` }] });
    return JSON.stringify({ operations: [] });
  });
  const app = await startTessivo({ env: { TESSIVO_WHISPER_MODELS_DIR: modelsDir }, prepare: withSettings({}), mockMedia: true });
  try {
    const { driver } = app;
    await recordAndStopMidUtterance(driver);
    await waitFor(async () => count(await rawText(driver)) === 3, { timeoutMs: 15_000, message: "the third utterance in the editor" });
    const polish = await waitFor(() => {
      const calls = ollama.requests.map((r) => {
        try {
          return JSON.parse(r.user);
        } catch {
          return null;
        }
      });
      return calls.find((c) => typeof c?.raw_tail === "string") ?? null;
    }, { timeoutMs: 20_000, message: "the final polish" });
    assert.equal(count(polish.raw_tail), 3, `the polish got every utterance: ${polish.raw_tail}`);
    const proposal = await find(driver, ".tvo-polish", 15_000);
    assert.equal(count(await proposal.getText()), 3, "the proposal shows all three");
    const shot = await grabWindow(driver, "minutes-polish-after-stop");
    assert.ok(fs.statSync(shot).size > 10_000, "the minutes screenshot holds a drawn window");
  } finally {
    await app.stop();
    await ollama.close();
    fs.rmSync(modelsDir, { recursive: true, force: true });
  }
});
