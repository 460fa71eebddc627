// A board that minds the user's eyes and keyboard: a board opened with 12 nodes shows no
// milestone, at start-up or opened again, and the settings dialog over the busy board is an
// opaque surface that takes the keyboard, keeps Tab inside it and gives focus back.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { boardFileText, graphState } from "../bench/boardFiles.mjs";
import { RENDER_ENV, screenshot } from "../lib/screens.mjs";
import { sleep, startTessivo, waitFor, withSettings } from "../lib/tessivo.mjs";

async function find(driver, css, timeoutMs = 10_000) {
  return waitFor(async () => (await driver.findElements(By.css(css)))[0], { timeoutMs, message: css });
}

/** A board of twelve nodes, the only one in the vault. */
function writeBoard(app) {
  withSettings()(app);
  const state = graphState(12);
  const created = Date.UTC(2026, 0, 5, 9, 0, 0);
  const vault = path.join(app.dataDir, "vault");
  fs.mkdirSync(vault, { recursive: true });
  fs.writeFileSync(
    path.join(vault, "定例会議.md"),
    boardFileText({ id: `board-${created}-calm1`, title: "定例会議", createdAt: created, updatedAt: created + 60_000, state }),
  );
}

const nodeCount = (driver) => driver.findElements(By.css(".react-flow__node .tvo-node-label")).then((l) => l.length);
const focusedLabel = (driver) =>
  driver.executeScript("const e = document.activeElement; return e ? (e.getAttribute('aria-label') || e.tagName) : null");

/** The spread of each colour channel over a box of the image. */
function channelSpread(img, box) {
  const lo = [255, 255, 255];
  const hi = [0, 0, 0];
  for (let y = box.y; y < box.y + box.height; y++) {
    for (let x = box.x; x < box.x + box.width; x++) {
      const o = (y * img.width + x) * 4;
      for (let c = 0; c < 3; c++) {
        lo[c] = Math.min(lo[c], img.rgba[o + c]);
        hi[c] = Math.max(hi[c], img.rgba[o + c]);
      }
    }
  }
  return Math.max(...hi.map((h, c) => h - lo[c]));
}

test("an opened board celebrates nothing; the settings dialog over it is opaque and keeps Tab", { timeout: 120_000 }, async () => {
  const app = await startTessivo({ env: RENDER_ENV, prepare: writeBoard });
  try {
    const { driver } = app;
    await driver.manage().window().setRect({ width: 1280, height: 800 });
    // Start-up opens the board again.
    await waitFor(async () => (await nodeCount(driver)) === 12, { timeoutMs: 20_000, message: "the board's 12 nodes" });

    await sleep(1500);
    assert.doesNotMatch(await driver.executeScript("return document.body.innerText"), /ノード達成/, "no milestone at start-up");

    // Settings over the busy board: its surface hides the canvas, and Tab stays inside it.
    const opener = await find(driver, "button[aria-label='設定']");
    await opener.click();
    const dialog = await find(driver, ".tvo-set-dialog");
    await sleep(500);
    assert.equal(await focusedLabel(driver), "設定を閉じる", "the dialog took the keyboard");
    const rect = await dialog.getRect();
    const tabs = await driver.findElement(By.css(".tvo-set-tabs")).getRect();
    const footer = await driver.findElement(By.css(".tvo-set-footer")).getRect();
    const img = await screenshot(driver, "settings-over-board");
    // The empty part of the tab column, below the last tab and above the footer.
    const lastTab = await driver.findElements(By.css(".tvo-set-tab")).then((l) => l.at(-1).getRect());
    const empty = {
      x: Math.round(tabs.x + 6),
      y: Math.round(lastTab.y + lastTab.height + 12),
      width: Math.round(tabs.width - 12),
      height: Math.round(footer.y - (lastTab.y + lastTab.height) - 24),
    };
    assert.ok(empty.height > 80 && empty.x > rect.x, `an empty box inside the dialog: ${JSON.stringify(empty)}`);
    assert.ok(channelSpread(img, empty) <= 3, `uniform dialog background (spread ${channelSpread(img, empty)})`);

    // The save button is the dialog's last control a Tab can reach.
    const lastControl = await driver.executeScript(`
      const all = [...document.querySelectorAll(".tvo-set-dialog :is(button, input, select, textarea, a[href], [tabindex])")];
      const reachable = all.filter((e) => !e.disabled && e.tabIndex >= 0 && e.getClientRects().length > 0);
      return reachable.at(-1).className;`);
    assert.match(lastControl, /tvo-set-save/);
    const save = await driver.findElement(By.css(".tvo-set-save"));
    await driver.executeScript("arguments[0].focus()", save);
    await driver.actions().sendKeys(Key.TAB).perform();
    assert.equal(await focusedLabel(driver), "設定を閉じる", "Tab from the last control lands on the first");
    await driver.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();
    assert.match(await driver.executeScript("return document.activeElement.className"), /tvo-set-save/, "Shift+Tab from the first lands on the last");

    await driver.actions().sendKeys(Key.ESCAPE).perform();
    await waitFor(async () => (await driver.findElements(By.css(".tvo-set-dialog"))).length === 0, { message: "Escape closes" });
    assert.equal(await focusedLabel(driver), "設定", "focus back on the opener");

    // Opened again from the home view: still no milestone.
    await (await find(driver, ".tvo-home-btn")).click();
    await (await find(driver, ".tvo-board-card")).click();
    await waitFor(async () => (await nodeCount(driver)) === 12, { timeoutMs: 15_000, message: "the board shown again" });
    await sleep(1500);
    assert.doesNotMatch(await driver.executeScript("return document.body.innerText"), /ノード達成/, "no milestone on reopening");
  } finally {
    await app.stop();
  }
});
