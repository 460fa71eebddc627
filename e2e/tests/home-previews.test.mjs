// The home view after a restart: cards of boards not opened in this run show what their files
// hold, and a vault of many boards draws the cards that come into view as the view scrolls.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { By } from "selenium-webdriver";
import { boardFileText, graphState } from "../bench/boardFiles.mjs";
import { grabWindow, RENDER_ENV } from "../lib/screens.mjs";
import { engineSettled, startTessivo, waitFor, withSettings } from "../lib/tessivo.mjs";

const BASE = Date.UTC(2026, 0, 5, 9);
/** 30 graph boards: 29 of 3 nodes and the oldest, "古い会議", of 8 (last on the home view). */
function fillVault(app) {
  withSettings()(app);
  const vault = path.join(app.dataDir, "vault");
  fs.mkdirSync(vault, { recursive: true });
  const write = (name, i, state) =>
    fs.writeFileSync(
      path.join(vault, `${name}.md`),
      boardFileText({ id: `board-${BASE + i}-b${String(i).padStart(4, "0")}`, title: name, createdAt: BASE, updatedAt: BASE + i * 60_000, state }),
    );
  write("古い会議", 0, graphState(8, 0));
  for (let i = 1; i < 30; i++) write(`定例 ${i}`, i, graphState(3, i));
  return vault;
}

test("a board left unopened shows its node count and labels after a restart; cards are drawn as they come into view", async () => {
  let vault;
  const app = await startTessivo({ env: RENDER_ENV, prepare: (a) => (vault = fillVault(a)) });
  try {
    const { driver } = app;
    await driver.manage().window().setRect({ width: 1280, height: 800 });
    // Start-up opens the newest board; its neighbours were never opened in this run.
    await waitFor(async () => (await driver.findElements(By.css(".react-flow__node"))).length === 3, {
      timeoutMs: 15000,
      message: "the newest board drawn",
    });
    const before = fs.readFileSync(path.join(vault, "古い会議.md"), "utf8");
    await engineSettled(driver);
    await (await driver.findElement(By.css(".tvo-home-btn"))).click();
    await waitFor(async () => (await driver.findElements(By.css(".tvo-board-card"))).length > 0, { message: "home cards" });

    const cardOf = (name) =>
      driver.executeScript(
        `const card = [...document.querySelectorAll('.tvo-board-card')].find((c) => c.querySelector('.tvo-card-name').textContent === arguments[0]);
         if (!card) return null;
         const count = card.querySelector('.tvo-preview-count');
         return { count: count && count.textContent, labels: [...card.querySelectorAll('.tvo-preview-label')].map((l) => l.textContent) };`,
        name,
      );
    // The second newest is near the top; its file holds three nodes.
    assert.deepEqual(await cardOf("定例 28"), { count: "3 ノード", labels: ["品質指標の定義 1", "サポート窓口の一本化 2", "価格改定の影響 3"] });
    await grabWindow(driver, "home-previews-top");

    // The oldest card sits at the end of the 30: drawn once the view scrolls to it.
    await driver.executeScript("document.querySelector('.tvo-home').scrollTop = 1e6");
    const oldest = await waitFor(() => cardOf("古い会議"), { message: "the last card drawn after scrolling" });
    assert.deepEqual(oldest, { count: "8 ノード", labels: ["来期の予算配分 1", "採用計画の見直し 2", "顧客インタビューの結果 3"] });
    assert.equal(await driver.executeScript("return document.querySelectorAll('.tvo-board-slot').length < 30"), true);
    assert.equal(
      await driver.executeScript("return [...document.querySelectorAll('.tvo-card-preview')].some((p) => p.textContent.includes('まだ何も話してないみたい'))"),
      false,
      "no card claims an empty board",
    );
    await grabWindow(driver, "home-previews-scrolled");
    // Showing the home view read the file and left it as it was.
    assert.equal(fs.readFileSync(path.join(vault, "古い会議.md"), "utf8"), before);
  } finally {
    await app.stop();
  }
});
