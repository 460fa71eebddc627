// The tuning panel on the real binary: Shift+D opens and closes it, a typed value is
// clamped, applied at once and kept in local storage; Shift+D typed into a field stays text.
import assert from "node:assert/strict";
import { test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { startTessivo, waitFor, withSettings } from "../lib/tessivo.mjs";

const panels = (driver) => driver.findElements(By.css(".tvo-tune"));
const shiftD = (driver) => driver.actions().keyDown(Key.SHIFT).sendKeys("D").keyUp(Key.SHIFT).perform();
const stored = (driver) => driver.executeScript("return localStorage.getItem('tessivo_tune_params')");

test("Shift+D opens the tuning panel, a typed value is clamped and stored, Shift+D closes it", async () => {
  const app = await startTessivo({ prepare: withSettings() });
  try {
    const { driver } = app;
    await waitFor(async () => (await driver.findElements(By.css(".tvo-hero-kind"))).length > 0, { timeoutMs: 10000, message: "home view" });
    await (await driver.findElement(By.css("body"))).click();
    await shiftD(driver);
    const panel = await waitFor(async () => (await panels(driver))[0], { timeoutMs: 8000, message: "tuning panel" });

    const rect = await panel.getRect();
    const viewport = await driver.executeScript("return [window.innerWidth, window.innerHeight]");
    assert.equal(Math.round(rect.width), 320);
    assert.equal(Math.round(rect.x + rect.width), viewport[0]);
    assert.equal(Math.round(rect.height), viewport[1]);
    assert.equal(await driver.executeScript("return getComputedStyle(document.querySelector('.tvo-tune')).fontSize"), "11px");
    assert.equal(await stored(driver), null);

    const field = await panel.findElement(By.css(".tvo-tune-row[data-key='V_GAP'] .tvo-tune-number"));
    await field.click();
    await field.sendKeys(Key.END, Key.BACK_SPACE, Key.BACK_SPACE, "99999");
    await waitFor(async () => JSON.parse((await stored(driver)) ?? "{}").V_GAP === 120, { message: "V_GAP stored as 120" });
    await panel.findElement(By.xpath(".//*[text()='MODIFIED']"));

    // Typed into the field, Shift+D is text and leaves the panel open.
    await shiftD(driver);
    assert.equal((await panels(driver)).length, 1);
    assert.equal(JSON.parse(await stored(driver)).V_GAP, 120);

    await field.sendKeys(Key.ENTER);
    assert.equal(await field.getAttribute("value"), "120");
    assert.equal(await panel.findElement(By.css(".tvo-tune-row[data-key='WHISPER_RMS_THRESHOLD'] .tvo-tune-number")).getAttribute("value"), "0.00012");

    await (await driver.findElement(By.css("body"))).click();
    await shiftD(driver);
    await waitFor(async () => (await panels(driver)).length === 0, { message: "panel closed" });
    assert.equal(JSON.parse(await stored(driver)).V_GAP, 120);
  } finally {
    await app.stop();
  }
});
