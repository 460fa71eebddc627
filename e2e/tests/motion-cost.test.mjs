// What the look costs while nothing new is on screen, under Xvfb's software rendering: the
// pointer moving over the home view, and a recording that hears sound but no words. Every
// process of the program counts; the speech recognizer's own threads (run below the window's
// priority) are told apart from the rest.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import { By, Origin } from "selenium-webdriver";
import { cpuDuring } from "../lib/cpu.mjs";
import { RENDER_ENV, grabWindow, rafCallsIn2s } from "../lib/screens.mjs";
import { sleep, startTessivo, tessivoBinary, waitFor, withSettings } from "../lib/tessivo.mjs";

const buildDir = path.resolve(path.dirname(tessivoBinary), "../..");
const tinyModelTool = path.join(buildDir, "native/tests/whisper/write_tiny_model");
const skip = !fs.existsSync(tinyModelTool) && `no ${tinyModelTool} (build with tests)`;

/** The most of one core the window may take for its look. */
const LOOK_BUDGET_PCT = 25;

async function find(driver, css, timeoutMs = 10_000) {
  return waitFor(async () => (await driver.findElements(By.css(css)))[0], { timeoutMs, message: css });
}

/** Moves the pointer to and fro over the window for `ms`, in steps a hand would make. */
async function movePointer(driver, ms) {
  const stepMs = 50;
  let actions = driver.actions({ async: true }).move({ x: 400, y: 300 });
  for (let i = 0; i < ms / stepMs; i++) {
    const phase = (i % 40) - 20;
    actions = actions.move({ origin: Origin.POINTER, x: phase < 0 ? 12 : -12, y: i % 2 ? 5 : -5, duration: stepMs });
  }
  await actions.perform();
}

const load = () => fs.readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");

test("the look stays cheap while the pointer moves over the home view and while a recording hears no words", { skip, timeout: 240_000 }, async () => {
  const modelDir = fs.mkdtempSync(path.join(os.tmpdir(), "tessivo-e2e-mute-"));
  const made = spawnSync(tinyModelTool, [path.join(modelDir, "ggml-small.bin"), "--mute"], { encoding: "utf8" });
  assert.equal(made.status, 0, made.stderr);
  const app = await startTessivo({
    env: { ...RENDER_ENV, TESSIVO_WHISPER_MODELS_DIR: modelDir },
    prepare: withSettings(),
    mockMedia: true,
  });
  try {
    const { driver } = app;
    await driver.manage().window().setRect({ width: 1280, height: 800 });
    await find(driver, ".tvo-hero-bubble", 20_000);
    await waitFor(async () => (await rafCallsIn2s(driver)) === 0, { timeoutMs: 20_000, message: "start-up settled" });

    await driver.executeScript("window.__moves = 0; addEventListener('pointermove', () => window.__moves++, { passive: true })");
    const moving = await cpuDuring(app.home, () => movePointer(driver, 6000));
    const moves = await driver.executeScript("return window.__moves");
    console.log(`pointer over the home view: ${JSON.stringify(moving)}, ${moves} pointer moves, load ${load()}`);
    assert.ok(moves >= 60, `the page saw the pointer move (${moves} moves)`);
    assert.ok(moving.total <= LOOK_BUDGET_PCT, `all processes ${moving.total} % of a core while the pointer moves`);
    await grabWindow(driver, "home-pointer-moving");

    await (await find(driver, ".tvo-hero-kind")).click();
    await find(driver, ".react-flow__pane");
    await (await find(driver, "button[aria-label='録音を開始']")).click();
    await find(driver, "button[aria-label='録音を停止']", 20_000);
    // The model loads and the first calls run before the reading starts.
    await sleep(4000);
    const recording = await cpuDuring(app.home, () => sleep(60_000));
    console.log(`recording with nothing new on screen: ${JSON.stringify(recording)}, load ${load()}`);
    assert.ok(recording.background > 0, "the recognizer ran during the reading");
    assert.ok(recording.foreground <= LOOK_BUDGET_PCT, `${recording.foreground} % of a core beside the recognizer's threads while recording`);
    assert.equal((await driver.findElements(By.css(".react-flow__node"))).length, 0, "nothing was added to the graph");
    assert.ok(await driver.findElement(By.css("button[aria-label='録音を停止']")).isDisplayed(), "still recording");
    // The same recording with the look held still: what capture and feeding cost without it.
    await driver.executeScript(`const st = document.createElement("style"); st.id = "hold-still";
      st.textContent = "*, *::before, *::after { animation-play-state: paused !important } .level-meter { visibility: hidden }";
      document.head.append(st);`);
    await sleep(1000);
    const held = await cpuDuring(app.home, () => sleep(20_000));
    await driver.executeScript("document.getElementById('hold-still').remove()");
    console.log(`the same recording held still: ${JSON.stringify(held)}`);
    const look = recording.foreground - held.foreground;
    assert.ok(look <= LOOK_BUDGET_PCT, `the look took ${look.toFixed(1)} % of a core beside the recognizer while recording`);
    await (await find(driver, "button[aria-label='録音を停止']")).click();
  } finally {
    await app.stop();
    fs.rmSync(modelDir, { recursive: true, force: true });
  }
});
