// The title the model suggests when a recording on a graph board stops, on the real binary with a
// scripted microphone, a generated speaking model and a model on 127.0.0.1:11434: line breaks and
// tabs in it become spaces; a blank one leaves the board its name.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import { By } from "selenium-webdriver";
import { startFakeOllama } from "../lib/fakeOllama.mjs";
import { IN_OWN_NETWORK, runInOwnNetwork } from "../lib/ownNetwork.mjs";
import { LOUD_QUIET_MICROPHONE, speak } from "../lib/scriptedMic.mjs";
import { sleep, startTessivo, tessivoBinary, waitFor, withSettings } from "../lib/tessivo.mjs";

const tinyModelTool = path.join(path.resolve(path.dirname(tessivoBinary), "../.."), "native/tests/whisper/write_tiny_model");
const skip = !fs.existsSync(tinyModelTool) && `no ${tinyModelTool} (build with tests)`;

if (!IN_OWN_NETWORK) runInOwnNetwork(import.meta.url, "a title suggested at stop", { skip });
/** The file's tests, run inside the namespace only: they own the engine's port. */
const inside = IN_OWN_NETWORK ? test : () => {};

const find = (driver, css, timeoutMs = 10_000) => waitFor(async () => (await driver.findElements(By.css(css)))[0], { timeoutMs, message: css });
const tabNames = (driver) => driver.executeScript("return [...document.querySelectorAll('.tvo-tab-name')].map((e) => e.textContent)");

/** A new graph board, one utterance recorded on it and the recording stopped. */
async function recordOnNewBoard(driver, nth) {
  if (nth > 0) await (await find(driver, ".tvo-home-btn")).click();
  const kinds = await waitFor(async () => {
    const list = await driver.findElements(By.css(".tvo-hero-kind"));
    return list.length >= 2 ? list : null;
  }, { timeoutMs: 15_000, message: "home view" });
  await kinds[0].click();
  await find(driver, ".react-flow__pane");
  await (await find(driver, "button[aria-label='録音を開始']")).click();
  const stop = await find(driver, "button[aria-label='録音を停止']", 15_000);
  await waitFor(() => driver.executeScript("return (window.__micTime?.() ?? 0) > 0.5"), { message: "the scripted microphone playing", timeoutMs: 60_000 });
  await speak(driver, true);
  await sleep(3000);
  await speak(driver, false);
  await sleep(1500);
  await stop.click();
}

inside("a suggested title becomes one trimmed line; a blank one leaves the board its name", { skip, timeout: 150_000 }, async () => {
  const modelsDir = fs.mkdtempSync(path.join(os.tmpdir(), "tessivo-e2e-models-"));
  const made = spawnSync(tinyModelTool, [path.join(modelsDir, "ggml-small.bin"), "予算の話"], { encoding: "utf8" });
  assert.equal(made.status, 0, made.stderr);
  const titles = [" 来期の\n予算\t計画\r\n", " \n\t "];
  const asked = [];
  const ollama = await startFakeOllama(({ extraction, system }) => {
    if (extraction) return JSON.stringify({ nodes: [{ label: "予算の確認", position: "1", trigger: "anchor" }, { label: "配分の見直し", position: "1-1" }] });
    if (system.includes("短いタイトルと絵文字")) {
      asked.push(Date.now());
      return JSON.stringify({ title: titles[asked.length - 1] ?? "", emoji: "📊" });
    }
    return "";
  });
  const app = await startTessivo({ env: { TESSIVO_WHISPER_MODELS_DIR: modelsDir }, prepare: withSettings({}), mockMedia: true });
  try {
    const { driver } = app;
    assert.equal(await driver.executeAsyncScript(LOUD_QUIET_MICROPHONE), "function");
    await recordOnNewBoard(driver, 0);
    await waitFor(async () => (await tabNames(driver)).includes("来期の 予算 計画"), { timeoutMs: 20_000, message: "the suggested title as the tab's name" });

    await recordOnNewBoard(driver, 1);
    await waitFor(() => asked.length >= 2, { timeoutMs: 20_000, message: "the second title request" });
    await sleep(1500);
    const names = await tabNames(driver);
    assert.equal(names.length, 2, JSON.stringify(names));
    assert.match(names[1], /^ボード \d+$/, `the blank title left the board its name: ${JSON.stringify(names)}`);
    const file = fs.readdirSync(path.join(app.dataDir, "vault")).find((n) => n.startsWith("来期の-予算-計画"));
    assert.ok(file, "the board file takes the one-line title");
    assert.match(fs.readFileSync(path.join(app.dataDir, "vault", file), "utf8"), /^title: 来期の 予算 計画$/m);
  } finally {
    await app.stop();
    await ollama.close();
    fs.rmSync(modelsDir, { recursive: true, force: true });
  }
});
