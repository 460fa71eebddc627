// The title the model suggests when a recording on a default-named graph board stops, on the real
// binary with a model on 127.0.0.1:11434 (in a network namespace of its own): line breaks and tabs
// in it become spaces; a blank one leaves the board its name.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import { By } from "selenium-webdriver";
import { startFakeOllama } from "../lib/fakeOllama.mjs";
import { insideOwnNetwork, testInOwnNetwork } from "../lib/netns.mjs";
import { sleep, startTessivo, tessivoBinary, waitFor } from "../lib/tessivo.mjs";
import { graphBoardText, waitForCanvas } from "../lib/vaultBoards.mjs";

const tinyModelTool = path.join(path.resolve(path.dirname(tessivoBinary), "../.."), "native/tests/whisper/write_tiny_model");
const skip = !fs.existsSync(tinyModelTool) && `no ${tinyModelTool} (build with tests)`;
const FIRST = "board-1700000000000-aaaaa";
const SECOND = "board-1700000000001-bbbbb";

testInOwnNetwork(import.meta.url, "a title suggested at stop", { skip });
/** The file's tests, run inside the namespace only: they own the engine's port. */
const inside = insideOwnNetwork ? test : () => {};

const find = (driver, css, timeoutMs = 10_000) => waitFor(async () => (await driver.findElements(By.css(css)))[0], { timeoutMs, message: css });
const tabNames = (driver) => driver.executeScript("return [...document.querySelectorAll('.tvo-tab-name')].map((e) => e.textContent)");

/** A short recording on the board shown, stopped from the toolbar. */
async function recordAndStop(driver) {
  await (await find(driver, "button[aria-label='録音を開始']")).click();
  const stop = await find(driver, "button[aria-label='録音を停止']", 15_000);
  await sleep(1000);
  await stop.click();
}

inside("a suggested title becomes one trimmed line; a blank one leaves the board its name", { skip, timeout: 150_000 }, async () => {
  const modelsDir = fs.mkdtempSync(path.join(os.tmpdir(), "tessivo-e2e-models-"));
  const made = spawnSync(tinyModelTool, [path.join(modelsDir, "ggml-small.bin"), "はい"], { encoding: "utf8" });
  assert.equal(made.status, 0, made.stderr);
  const titles = [" 来期の\n予算\t計画\r\n", " \n\t "];
  const asked = [];
  const ollama = await startFakeOllama(({ system, user }) => {
    if (!system.includes("短いタイトルと絵文字")) return "";
    asked.push(user);
    return JSON.stringify({ title: titles[asked.length - 1] ?? "", emoji: "📊" });
  });
  const app = await startTessivo({
    env: { TESSIVO_WHISPER_MODELS_DIR: modelsDir },
    mockMedia: true,
    prepare: (a) => {
      const vault = path.join(a.dataDir, "vault");
      fs.mkdirSync(vault, { recursive: true });
      fs.writeFileSync(path.join(a.dataDir, "tessivo.json"), JSON.stringify({ tessivo_onboarding_done: true, tessivo_ai_enabled: true }));
      fs.writeFileSync(path.join(vault, "ボード-1.md"), graphBoardText(FIRST, "ボード 1", ["予算の確認", "配分の見直し"]));
      fs.writeFileSync(path.join(vault, "ボード-2.md"), graphBoardText(SECOND, "ボード 2", ["採用の計画", "面接の日程"]));
      fs.writeFileSync(path.join(vault, "index.json"), JSON.stringify({ openTabIds: [FIRST, SECOND], activeBoardId: FIRST }));
    },
  });
  try {
    const { driver } = app;
    await waitForCanvas(driver, 2);
    await recordAndStop(driver);
    await waitFor(async () => (await tabNames(driver)).includes("来期の 予算 計画"), { timeoutMs: 20_000, message: "the suggested title as the tab's name" });
    assert.match(asked[0], /予算の確認/);

    await (await driver.findElements(By.css(".tvo-tab")))[1].click();
    await waitFor(async () => (await driver.getPageSource()).includes("採用の計画"), { timeoutMs: 10_000, message: "the second board shown" });
    await recordAndStop(driver);
    await waitFor(() => asked.length >= 2, { timeoutMs: 20_000, message: "the second title request" });
    await sleep(1500);
    assert.deepEqual(await tabNames(driver), ["来期の 予算 計画", "ボード 2"], "the blank title left the board its name");
    const vault = path.join(app.dataDir, "vault");
    await waitFor(() => fs.existsSync(path.join(vault, "来期の-予算-計画.md")), { timeoutMs: 10_000, message: "the file under the one-line title" });
    assert.match(fs.readFileSync(path.join(vault, "来期の-予算-計画.md"), "utf8"), /^title: 来期の 予算 計画$/m);
  } finally {
    await app.stop();
    await ollama.close();
    fs.rmSync(modelsDir, { recursive: true, force: true });
  }
});
