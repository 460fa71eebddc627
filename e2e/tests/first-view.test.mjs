// An empty vault's home view comes with the page: the shell names the vault in the entry page
// when start-up will land on that view, the entry draws it from the markup built in, and the
// application takes the drawn elements over as its own first render.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { By } from "selenium-webdriver";
import { boardFileText, graphState } from "../bench/boardFiles.mjs";
import { ink, RENDER_ENV, screenshot } from "../lib/screens.mjs";
import { startTessivo, waitFor, withSettings } from "../lib/tessivo.mjs";

const hintOf = (driver) => driver.executeScript("return document.documentElement.dataset.firstHome ?? null");

test("the empty vault's home view is drawn with the page and taken over, and works", async () => {
  const app = await startTessivo({ env: RENDER_ENV, prepare: withSettings() });
  try {
    const { driver } = app;
    assert.equal(await hintOf(driver), path.join(app.dataDir, "vault"));
    // Tako is part of the drawn view, not loaded in after it.
    await waitFor(async () => (await driver.findElements(By.css(".tvo-hero-mascot .tako-body"))).length > 0, {
      timeoutMs: 15_000,
      message: "Tako in the hero",
    });
    await waitFor(async () => (await driver.executeScript("return document.documentElement.classList.contains('tvo-still')")), {
      timeoutMs: 15_000,
      message: "start-up settled",
    });
    const img = await screenshot(driver, "first-view-home");
    for (const css of [".tvo-hero-bubble", ".tvo-hero-mascot", ".tvo-hero-kinds"]) {
      assert.ok(ink(img, await driver.findElement(By.css(css)).getRect()) > 0.02, `${css} is drawn`);
    }
    assert.match(await driver.findElement(By.css(".tvo-hero-bubble")).getText(), /。何を話そうか？$/);
    assert.doesNotMatch(app.log(), /drawn home view was drawn again/);

    // The drawn buttons are the application's own: a kind makes a board.
    await driver.findElement(By.css(".tvo-hero-kind")).click();
    await waitFor(async () => (await driver.findElements(By.css(".react-flow"))).length > 0, { timeoutMs: 15_000, message: "the new board" });
  } finally {
    await app.stop();
  }
});

test("no home view is named for a vault with boards, the first run or development mode", async () => {
  const withBoard = (app) => {
    withSettings()(app);
    const at = Date.UTC(2026, 0, 5, 9);
    fs.mkdirSync(path.join(app.dataDir, "vault"), { recursive: true });
    fs.writeFileSync(path.join(app.dataDir, "vault", "定例.md"), boardFileText({ id: `board-${at}-x`, title: "定例", createdAt: at, updatedAt: at, state: graphState(3, 0) }));
  };
  for (const [what, options, shown] of [
    ["a board in the vault", { prepare: withBoard }, ".react-flow__node"],
    ["the first run", {}, ".tvo-onb-heading"],
    ["development mode", { dev: true, prepare: withSettings() }, ".tvo-hero-bubble"],
  ]) {
    const app = await startTessivo({ env: RENDER_ENV, ...options });
    try {
      assert.equal(await hintOf(app.driver), null, what);
      await waitFor(async () => (await app.driver.findElements(By.css(shown))).length > 0, { timeoutMs: 15_000, message: `${what}: ${shown}` });
    } finally {
      await app.stop();
    }
  }
});
