// Quips on the real binary: switched on in the context tab, asked of a fake Ollama on
// loopback for a replayed statement, and floating over the graph board; solo mode veils it.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { By } from "selenium-webdriver";
import { evalAsync, startTessivo, waitFor, withSettings } from "../lib/tessivo.mjs";
import { startFakeOllama } from "../lib/fakeOllama.mjs";

const storedSettings = (app) => {
  try {
    return JSON.parse(fs.readFileSync(path.join(app.dataDir, "tessivo.json"), "utf8"));
  } catch {
    return {};
  }
};
const find = (driver, locator, message) => waitFor(async () => (await driver.findElements(locator))[0], { timeoutMs: 10000, message });
/** The element once it shows the text (bubbles and the veil fade in). */
const showing = (driver, css, text, message) =>
  waitFor(async () => {
    const el = (await driver.findElements(By.css(css)))[0];
    return el && (await el.getText()) === text ? el : null;
  }, { timeoutMs: 10000, message });
const byText = (tag, text) => By.xpath(`//${tag}[normalize-space(.)='${text}']`);

/** Answers quip calls (no outline in the user text) with a quip and extraction calls with no nodes. */
const quipModel = (quip) => ({ extraction }) => (extraction ? JSON.stringify({ nodes: [] }) : quip);
const isQuipCall = (r) => !r.extraction && /^(最新の発言|Latest statement):/m.test(r.user);

async function openGraphBoard(driver) {
  await driver.manage().window().setRect({ width: 1280, height: 800 });
  const kind = await find(driver, By.css(".tvo-hero-kind"), "home view");
  // The home view slides in: a click while it moves can land beside the button.
  await waitFor(
    () =>
      driver.executeScript(
        "return document.getAnimations().every((a) => a.playState !== 'running' || a.effect?.getComputedTiming().iterations === Infinity)",
      ),
    { message: "home view in place" },
  );
  await kind.click();
  await find(driver, By.css(".react-flow__pane"), "graph board");
  await waitFor(() => driver.executeScript("return window.__TESSIVO_TEST_READY__ === true"), { message: "test hook" });
}

async function replay(driver, segments) {
  await driver.manage().setTimeouts({ script: 30000 });
  const r = await evalAsync(driver, `async () => { await window.__TESSIVO_TEST__.replaySegments(${JSON.stringify(segments)}); }`);
  assert.equal(r.ok, true, r.error);
}

test("quips switched on in the context tab float over the graph board with the model's inner voice", async () => {
  const ollama = await startFakeOllama(quipModel("「本音: マジで超最高すぎる」"));
  const app = await startTessivo({ dev: true, prepare: withSettings({}) });
  try {
    const { driver } = app;
    await openGraphBoard(driver);
    await (await find(driver, By.css("button[aria-label='設定']"), "settings button")).click();
    await (await find(driver, By.xpath("//button[@role='tab'][contains(., '文脈')]"), "context tab")).click();
    const enable = await find(driver, By.xpath("//label[contains(., '発話の「本音」を吹き出しで表示する')]"), "quip switch");
    const innerChip = await find(driver, byText("button", "喋り手本心"), "style chips");
    assert.equal(await innerChip.isEnabled(), false);
    await enable.click();
    await innerChip.click();
    await (await find(driver, byText("button", "過剰"), "inner varieties")).click();
    // Stored at once, without the dialog's save button.
    await waitFor(() => {
      const s = storedSettings(app);
      return s.tessivo_honne_enabled === true && s.tessivo_honne_style === "inner" && s.tessivo_honne_inner_variety === "excess";
    }, { message: "quip settings in tessivo.json" });
    await (await driver.findElement(By.css("button[aria-label='設定を閉じる']"))).click();

    await replay(driver, [{ t0Ms: 0, text: "この案でいいと思います" }]);
    await showing(driver, ".tvo-honne-bubble", "マジで超最高すぎる", "quip bubble");
    const calls = ollama.requests.filter(isQuipCall);
    assert.equal(calls.length, 1);
    assert.match(calls[0].system, /過剰な本心/);
    assert.match(calls[0].user, /この案でいいと思います/);
    assert.equal(calls[0].json.options?.num_predict, 80);
    const layer = await driver.executeScript(`
      const l = document.querySelector(".tvo-honne-layer");
      const s = getComputedStyle(l);
      return { pointer: s.pointerEvents, overflow: s.overflow, inCanvas: !!l.closest(".tvo-canvas") };`);
    assert.deepEqual(layer, { pointer: "none", overflow: "hidden", inCanvas: true });
    await waitFor(async () => (await driver.findElements(By.css(".tvo-honne-bubble"))).length === 0, {
      timeoutMs: 9000,
      message: "bubble gone after its lifetime",
    });
  } finally {
    await app.stop();
    await ollama.close();
  }
});

test("solo mode veils the graph board and shows the quips larger", async () => {
  const ollama = await startFakeOllama(quipModel("Sure, like that ever works."));
  const app = await startTessivo({
    dev: true,
    prepare: withSettings({ tessivo_honne_enabled: true, tessivo_honne_solo: true, tessivo_honne_style: "gaya", tessivo_honne_gaya_variety: "snark", tessivo_honne_language: "en" }),
  });
  try {
    const { driver } = app;
    await openGraphBoard(driver);
    await showing(driver, ".tvo-honne-veil-label", "HONNE ONLY", "solo veil");
    await replay(driver, [{ t0Ms: 0, text: "来週までに全部終わらせます" }]);
    await showing(driver, ".tvo-honne-bubble", "Sure, like that ever works.", "quip bubble");
    const size = await driver.executeScript(`return parseFloat(getComputedStyle(document.querySelector(".tvo-honne-bubble")).fontSize);`);
    assert.ok(size >= 13 * 1.1 && size < 13 * 1.6, `font size ${size}`);
    const call = ollama.requests.find(isQuipCall);
    assert.match(call.system, /wisecracking AI/);
  } finally {
    await app.stop();
    await ollama.close();
  }
});
