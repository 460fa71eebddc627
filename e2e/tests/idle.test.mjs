// An idle window draws nothing: no animation frames are requested and no endless animation
// runs at the home view or on a board; input brings the look back for a while. The sample
// meeting on a graph board is laid out as the tree its rows make.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { By, Key, Origin } from "selenium-webdriver";
import { grabWindow, rafCallsIn2s, RENDER_ENV } from "../lib/screens.mjs";
import { sleep, startTessivo, waitFor, withSettings } from "../lib/tessivo.mjs";

async function find(driver, css, timeoutMs = 8000) {
  return waitFor(async () => (await driver.findElements(By.css(css)))[0], { timeoutMs, message: css });
}

/** Endless animations (CSS or scripted) that are playing now. */
const endlessRunning = (driver) =>
  driver.executeScript(`return document.getAnimations()
    .filter((a) => a.playState === "running" && a.effect && a.effect.getTiming().iterations === Infinity)
    .map((a) => a.animationName || a.id || "animation")`);

/** Animations the mascot holds, paused ones included: at rest it should hold none, since even
 *  paused loops keep the web process waking. */
const mascotHeld = (driver) =>
  driver.executeScript(`return document.getAnimations()
    .filter((a) => a.effect && a.effect.target && a.effect.target.closest && a.effect.target.closest(".tako-rig"))
    .map((a) => a.playState + " " + (a.animationName || "animation"))`);

const isStill = (driver) => driver.executeScript("return document.documentElement.classList.contains('tvo-still')");

async function wiggle(driver) {
  let actions = driver.actions({ async: true }).move({ x: 300, y: 300 });
  for (let i = 0; i < 12; i++) actions = actions.move({ origin: Origin.POINTER, x: i % 2 ? 25 : -20, y: 6, duration: 30 });
  await actions.perform();
}

describe("an idle window", () => {
  test("the home view requests no frame and plays no endless animation until input, and rests again after", async () => {
    const app = await startTessivo({ env: RENDER_ENV, prepare: withSettings() });
    try {
      const { driver } = app;
      await driver.manage().window().setRect({ width: 1280, height: 800 });
      await find(driver, ".tvo-hero-bubble", 20_000);
      // Once start-up has settled, an idle home view asks for no frame at all.
      await waitFor(async () => (await rafCallsIn2s(driver)) === 0, { timeoutMs: 15_000, message: "no animation frame while idle" });
      await waitFor(() => isStill(driver), { timeoutMs: 10_000, message: "ambient loops at rest" });
      assert.deepEqual(await endlessRunning(driver), []);

      // The pointer brings the background's halo and the mascot's loops back...
      const [frames] = await Promise.all([rafCallsIn2s(driver), wiggle(driver)]);
      assert.ok(frames > 0, "the background draws while the pointer moves");
      // The loops rest again within a second of the last move: looked at as the pointer stops.
      await wiggle(driver);
      assert.equal(await isStill(driver), false);
      assert.ok((await endlessRunning(driver)).length > 0, "the mascot's idle loops play again");

      // ...until nothing happens again.
      await waitFor(async () => (await rafCallsIn2s(driver)) === 0, { timeoutMs: 8_000, message: "no frame once the halo has settled" });
      await waitFor(() => isStill(driver), { timeoutMs: 10_000, message: "at rest again" });
      assert.deepEqual(await endlessRunning(driver), []);
      assert.deepEqual(await mascotHeld(driver), []);
    } finally {
      await app.stop();
    }
  });

  test("the sample meeting is laid out as its rows' tree, and the board rests when idle", async () => {
    const app = await startTessivo({ env: RENDER_ENV, prepare: withSettings() });
    try {
      const { driver } = app;
      await driver.manage().window().setRect({ width: 1280, height: 800 });
      await (await find(driver, ".tvo-hero-kind", 20_000)).click();
      await find(driver, ".react-flow__pane");
      await driver.actions().keyDown(Key.CONTROL).sendKeys("k").keyUp(Key.CONTROL).perform();
      await (await find(driver, ".tvo-palette input")).sendKeys("サンプル", Key.ENTER);
      await (await find(driver, ".tvo-confirm-actions .tvo-pill-primary")).click();
      await waitFor(async () => (await driver.findElements(By.css(".react-flow__node .tvo-node-label"))).length === 16, {
        message: "sixteen sample nodes",
      });
      await sleep(1200);

      const placed = await driver.executeScript(`
        const at = {};
        for (const el of document.querySelectorAll(".react-flow__node")) {
          const r = el.getBoundingClientRect();
          at[el.dataset.id] = { x: Math.round(r.left), y: Math.round(r.top), opacity: Number(getComputedStyle(el.firstElementChild).opacity) };
        }
        return at;`);
      assert.equal(await driver.findElements(By.css(".tvo-drift-frame")).then((l) => l.length), 0, "no drift column");
      assert.ok(new Set(Object.values(placed).map((p) => p.x)).size > 3, "nodes side by side, not one column");
      // The agenda sits on top; its first child and the closing anchor stand below it.
      for (const child of ["sample-node-2", "sample-node-6", "sample-node-13"]) {
        assert.ok(placed[child].y > placed["sample-node-1"].y, `${child} below the agenda`);
      }
      assert.ok(placed["sample-node-14"].y > placed["sample-node-13"].y, "an action below its anchor");
      assert.ok(Object.values(placed).every((p) => p.opacity > 0.9), "no half-transparent drift node");
      await grabWindow(driver, "sample-meeting-tree");

      await waitFor(() => isStill(driver), { timeoutMs: 12_000, message: "board at rest" });
      assert.deepEqual(await endlessRunning(driver), []);
      assert.deepEqual(await mascotHeld(driver), []);
      // A slow machine may still be finishing the last eased moves when the loops come to rest.
      await waitFor(async () => (await rafCallsIn2s(driver)) === 0, { timeoutMs: 10_000, message: "no animation frame on the board at rest" });
    } finally {
      await app.stop();
    }
  });
});
