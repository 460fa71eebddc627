// What the look does while nothing new is on screen, under Xvfb's software rendering: a real
// pointer (X events) moving over the home view and over a 300-node board, and a recording that
// hears sound but no words. The CPU figures are printed for reading; what they must stay under is
// the bare-window benchmark's business (e2e/bench/bare-window.bench.mjs), beside a bare window in
// the same run. Here: the moves reach the page, hover feedback still comes where the pointer rests,
// and the window is back at rest once the pointer stops. Every process of the program counts; the
// speech recognizer's own threads (run below the window's priority) are told apart from the rest.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import { By } from "selenium-webdriver";
import { writeBigBoard } from "../bench/boardFiles.mjs";
import { cpuDuring } from "../lib/cpu.mjs";
import { countedMoves, countMoves, moveRealPointer, pageBox } from "../lib/pointer.mjs";
import { RENDER_ENV, grabWindow, rafCallsIn2s } from "../lib/screens.mjs";
import { sleep, startTessivo, tessivoBinary, waitFor, withSettings } from "../lib/tessivo.mjs";

const buildDir = path.resolve(path.dirname(tessivoBinary), "../..");
const tinyModelTool = path.join(buildDir, "native/tests/whisper/write_tiny_model");
const skip = !fs.existsSync(tinyModelTool) && `no ${tinyModelTool} (build with tests)`;

async function find(driver, css, timeoutMs = 10_000) {
  return waitFor(async () => (await driver.findElements(By.css(css)))[0], { timeoutMs, message: css });
}

const load = () => fs.readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");

/** Endless animations playing now. */
const endlessRunning = (driver) =>
  driver.executeScript(`return document.getAnimations()
    .filter((a) => a.playState === "running" && a.effect && a.effect.getTiming().iterations === Infinity)
    .map((a) => a.animationName || a.id || "animation")`);

/** 300 real pointer moves over the page; the moves it saw and the CPU meanwhile, then the wait
 *  until the window rests again (no endless animation, no animation frame asked for). */
async function sweep(app, where) {
  const { driver } = app;
  await countMoves(driver);
  const moving = await cpuDuring(app.home, async () => moveRealPointer(await pageBox(driver)));
  const stopped = performance.now();
  await waitFor(async () => (await endlessRunning(driver)).length === 0, { timeoutMs: 10_000, message: `${where}: loops at rest` });
  const restMs = performance.now() - stopped;
  await waitFor(async () => (await rafCallsIn2s(driver)) === 0, { timeoutMs: 15_000, message: `${where}: no animation frame at rest` });
  const moves = await countedMoves(driver);
  console.log(`pointer over ${where}: ${moves} of 300 moves, ${JSON.stringify(moving)}, loops at rest ${Math.round(restMs)} ms after the last move, load ${load()}`);
  assert.ok(moves > 0, `the page saw the pointer move over ${where}`);
  return moves;
}

function bigBoard(a) {
  fs.mkdirSync(a.dataDir, { recursive: true });
  fs.writeFileSync(path.join(a.dataDir, "tessivo.json"), JSON.stringify({ tessivo_onboarding_done: true }));
  writeBigBoard(a.dataDir);
}

test("a real pointer over a 300-node board reaches the page, draws the hover of the node it rests on, and the board rests once it stops", { timeout: 180_000 }, async () => {
  const app = await startTessivo({ env: RENDER_ENV, prepare: bigBoard });
  try {
    const { driver } = app;
    await driver.manage().window().setRect({ width: 1280, height: 800 });
    await waitFor(() => driver.executeScript("return document.querySelectorAll('.react-flow__node').length === 300"), {
      timeoutMs: 60_000,
      message: "300 nodes drawn",
    });
    await sweep(app, "a 300-node board");

    // The pointer comes to rest on a node.
    const target = await driver.executeScript(`
      const el = [...document.querySelectorAll(".react-flow__node")].find((n) => {
        const r = n.getBoundingClientRect();
        const x = r.left + r.width / 2, y = r.top + r.height / 2;
        return x > 400 && x < innerWidth - 300 && y > 150 && y < innerHeight - 150 && n.contains(document.elementFromPoint(x, y));
      });
      const r = el.getBoundingClientRect();
      return { id: el.dataset.id, x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`);
    const page = await pageBox(driver, 0);
    await moveRealPointer({ x: page.x + target.x, y: page.y + target.y, width: 0, height: 0 }, { count: 3, intervalMs: 20 });
    // Its edges' end dots grow (radius 4.6 from 3.6) once the pointer has rested there.
    await waitFor(() => driver.executeScript("return document.querySelectorAll('.react-flow__edge circle[r=\"4.6\"]').length > 0"), {
      message: "the rested-on node's edges drawn hovered",
    });
    await grabWindow(driver, "board-pointer-rests");
  } finally {
    await app.stop();
  }
});

test("a real pointer over the home view reaches the page and the view rests once it stops; a recording that hears no words adds nothing to the board", { skip, timeout: 240_000 }, async () => {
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

    await sweep(app, "the home view");
    await grabWindow(driver, "home-pointer-moved");

    await (await find(driver, ".tvo-hero-kind")).click();
    await find(driver, ".react-flow__pane");
    await (await find(driver, "button[aria-label='録音を開始']")).click();
    await find(driver, "button[aria-label='録音を停止']", 20_000);
    // The model loads and the first calls run before the reading starts.
    await sleep(4000);
    const recording = await cpuDuring(app.home, () => sleep(60_000));
    console.log(`recording with nothing new on screen: ${JSON.stringify(recording)}, load ${load()}`);
    assert.ok(recording.background > 0, "the recognizer ran during the reading");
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
    console.log(`the look's share beside the recognizer while recording: ${(recording.foreground - held.foreground).toFixed(1)} % of a core`);
    await (await find(driver, "button[aria-label='録音を停止']")).click();
  } finally {
    await app.stop();
    fs.rmSync(modelDir, { recursive: true, force: true });
  }
});
