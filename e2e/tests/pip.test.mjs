// The mini view on the real binary: the tab bar's button and the tray's switch item
// shrink the window to 320 x 380 above other windows and bring back its size.
import assert from "node:assert/strict";
import { test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { chooseTrayItem, invoke, startTessivo, waitFor, withSettings } from "../lib/tessivo.mjs";
import { RENDER_ENV } from "../lib/screens.mjs";

async function find(driver, css, timeoutMs = 8000) {
  return waitFor(async () => (await driver.findElements(By.css(css)))[0], { timeoutMs, message: css });
}

/** The text as drawn: WebKitWebDriver's getText() reads "" from boxes with overflow: hidden. */
async function shownText(driver, css) {
  await find(driver, css);
  return (await driver.executeScript("return document.querySelector(arguments[0]).innerText", css)).trim();
}

async function windowState(driver) {
  const size = await invoke(driver, "plugin:window|inner_size", { label: "main" });
  const top = await invoke(driver, "plugin:window|is_always_on_top", { label: "main" });
  assert.ok(size.ok && top.ok, JSON.stringify({ size, top }));
  return { width: Math.round(size.value.width), height: Math.round(size.value.height), top: top.value };
}

async function waitForWindow(driver, want, message) {
  let last;
  try {
    return await waitFor(
      async () => {
        last = await windowState(driver);
        return last.width === want.width && last.height === want.height && last.top === want.top ? last : null;
      },
      { timeoutMs: 8000, message },
    );
  } catch (e) {
    throw new Error(`${e.message}: last ${JSON.stringify(last)}`);
  }
}

test("the mini view shrinks the window above others and returns it to its size, from the tab bar and the tray", async () => {
  const app = await startTessivo({ env: RENDER_ENV, prepare: withSettings() });
  try {
    const { driver } = app;
    await invoke(driver, "plugin:window|set_size", { label: "main", value: { width: 1200, height: 760 } });
    const before = await waitForWindow(driver, { width: 1200, height: 760, top: false }, "start size");

    // On the home view the tray's switch does nothing.
    const onHome = await chooseTrayItem(driver, "pip");
    assert.ok(onHome.ok, JSON.stringify(onHome));
    await new Promise((r) => setTimeout(r, 500));
    assert.deepEqual(await windowState(driver), before);
    assert.equal((await driver.findElements(By.css(".tvo-pip"))).length, 0);

    await (await find(driver, ".tvo-hero-kind")).click();
    await find(driver, ".react-flow__pane");

    // The tab bar's button.
    await (await find(driver, "button[aria-label='PiP モード']")).click();
    await find(driver, ".tvo-pip");
    await waitForWindow(driver, { width: 320, height: 380, top: true }, "mini size");
    // An empty board, not recording: the title invites the user to start.
    assert.equal(await shownText(driver, ".tvo-pip-title"), "話し始めてね");
    assert.equal(await shownText(driver, ".tvo-pip-empty"), "ノードが出るとここに見えるよ");
    await (await find(driver, ".tvo-pip-back")).click();
    await find(driver, ".react-flow__pane");
    await waitForWindow(driver, before, "size restored");

    // A node made by hand, no topic yet: the mini view lists it under "話題が決まる前".
    await driver.actions().sendKeys("n").perform();
    await find(driver, ".tvo-node-field");
    await waitFor(() => driver.executeScript("return document.activeElement?.classList.contains('tvo-node-field')"), {
      message: "label editor focused",
    });
    await driver.actions().sendKeys("議題の整理", Key.ENTER).perform();
    await waitFor(
      () => driver.executeScript("return [...document.querySelectorAll('.tvo-node-label')].some((e) => e.textContent === '議題の整理')"),
      { message: "node drawn" },
    );

    // The tray menu's "PiP モード切替" both ways.
    const item = await chooseTrayItem(driver, "pip");
    assert.ok(item.ok, JSON.stringify(item));
    await find(driver, ".tvo-pip");
    await waitForWindow(driver, { width: 320, height: 380, top: true }, "mini size from the tray");
    assert.equal(await shownText(driver, ".tvo-pip-title"), "話題が決まる前");
    assert.equal(await shownText(driver, ".tvo-pip-list"), "議題の整理");
    await chooseTrayItem(driver, "pip");
    await find(driver, ".react-flow__pane");
    await waitForWindow(driver, before, "size restored from the tray");
  } finally {
    await app.stop();
  }
});
