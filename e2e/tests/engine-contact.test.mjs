// First contact with the language engine and the speech model on the real binary, in a private
// network namespace (no network at all, the engine's fixed port our own): quips asked for as
// plain text, the engine address the page can reach, readiness for a typed address, the engine
// notice that matches the machine, and the speech model's failed download with its manual route.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { describe, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { startFakeOllama } from "../lib/fakeOllama.mjs";
import { insideOwnNetwork, testInOwnNetwork } from "../lib/netns.mjs";
import { RENDER_ENV, brightness, grabWindow, ink, screenshot } from "../lib/screens.mjs";
import { sleep, startTessivo, tessivoBinary, waitFor, withSettings } from "../lib/tessivo.mjs";

const INSIDE = insideOwnNetwork;
const tinyModelTool = path.resolve(path.dirname(tessivoBinary), "../..", "native/tests/whisper/write_tiny_model");

// The whole file runs again inside its own namespace, with its own display and session bus.
testInOwnNetwork(import.meta.url, "first contact with the engine and the speech model, in a private network namespace");

const find = (driver, css, timeoutMs = 10_000) =>
  waitFor(async () => (await driver.findElements(By.css(css)))[0], { timeoutMs, message: css });
const byText = (driver, tag, text, timeoutMs = 10_000) =>
  waitFor(async () => (await driver.findElements(By.xpath(`//${tag}[normalize-space(.)=${JSON.stringify(text)}]`)))[0], {
    timeoutMs,
    message: `${tag} ${text}`,
  });
const pageText = (driver) => driver.executeScript("return document.body.innerText");
const storedSettings = (app) => {
  try {
    return JSON.parse(fs.readFileSync(path.join(app.dataDir, "tessivo.json"), "utf8"));
  } catch {
    return {};
  }
};
/** The element is what the pointer meets at its centre: drawn, on top and not veiled. */
const reachable = (driver, el) =>
  driver.executeScript(
    `const el = arguments[0]; const r = el.getBoundingClientRect();
     const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
     return !!hit && (hit === el || el.contains(hit)) && getComputedStyle(el).pointerEvents !== "none" && !el.disabled;`,
    el,
  );
const FORBIDDEN = /Apple Intelligence|deviceNotEligible|MacBook/;

/** The services' hosts lead to the fake on loopback; the page's own request bodies are unchanged. */
async function routeCloudToFake(driver) {
  await driver.executeScript(`
    const real = window.fetch.bind(window);
    window.fetch = (input, init) => {
      const url = String(input instanceof Request ? input.url : input)
        .replace("https://api.openai.com", "http://127.0.0.1:11434")
        .replace("https://generativelanguage.googleapis.com", "http://127.0.0.1:11434");
      return real(url, init);
    };`);
}

async function openGraphBoard(driver) {
  const kind = await find(driver, ".tvo-hero-kind");
  await waitFor(
    () => driver.executeScript("return document.getAnimations().every((a) => a.playState !== 'running' || a.effect?.getComputedTiming().iterations === Infinity)"),
    { message: "home view in place" },
  );
  await kind.click();
  await find(driver, ".react-flow__pane");
  await waitFor(() => driver.executeScript("return window.__TESSIVO_TEST_READY__ === true"), { message: "test hook" });
}

/** Types over a field's text as the keyboard would, without the pointer (a click beside the
 *  dialog would close it). */
async function retype(driver, field, text) {
  await driver.executeScript("arguments[0].scrollIntoView({ block: 'center' }); arguments[0].focus(); arguments[0].select();", field);
  await driver.actions().sendKeys(Key.BACK_SPACE, text).perform();
}

const isQuipCall = (r) => !r.extraction && /^最新の発言:/m.test(r.user);
const QUIP_SETTINGS = { tessivo_honne_enabled: true, tessivo_honne_solo: true, tessivo_honne_style: "gaya", tessivo_honne_gaya_variety: "snark", tessivo_honne_language: "ja" };

async function openSettingsTab(driver, label) {
  // The home view slides in: a click while it moves can miss, so click until the dialog is there.
  await waitFor(async () => {
    if ((await driver.findElements(By.css(".tvo-set-dialog"))).length > 0) return true;
    const open = (await driver.findElements(By.css("button[aria-label='設定']")))[0];
    if (open) await open.click().catch(() => {});
    await sleep(300);
    return false;
  }, { timeoutMs: 15_000, message: "the settings dialog" });
  await (await waitFor(async () => (await driver.findElements(By.xpath(`//button[@role='tab'][contains(., '${label}')]`)))[0], { timeoutMs: 10_000, message: label })).click();
}

/** The AI and speech tabs speak of this system only: asserted on the page text and on a screenshot. */
async function assertLinuxWording(driver, theme) {
  for (const [label, name] of [["AI", "ai"], ["音声", "speech"]]) {
    await openSettingsTab(driver, label);
    await sleep(400);
    const shown = await pageText(driver);
    assert.doesNotMatch(shown, FORBIDDEN, `${label} tab`);
    if (label === "AI") assert.match(shown, /このシステムにはオンデバイスの言語モデルがありません/);
    const img = await screenshot(driver, `engine-${name}-tab-${theme}`);
    const box = await driver.executeScript("const r = document.querySelector('.tvo-set-content').getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height };");
    const light = brightness(img, box);
    assert.ok(theme === "dark" ? light < 0.5 : light > 0.5, `${label} tab brightness ${light} in the ${theme} theme`);
    assert.ok(ink(img, box) > 0.01, `${label} tab draws its text`);
  }
}

if (INSIDE) {
  describe("quips", () => {
    for (const [provider, model, service] of [
      ["ollama", "gemma3", "ollama"],
      ["openai", "gpt-4o-mini", "openai"],
      ["gemini", "gemini-2.5-flash", "gemini"],
    ]) {
      test(`a ${provider} quip is asked for with no JSON switch, and a JSON-wrapped reply shows its words`, { timeout: 120_000 }, async () => {
        const ollama = await startFakeOllama((r) => (isQuipCall(r) ? '{"本音":"また予算の話か"}' : JSON.stringify({ nodes: [] })), { waitMs: 5000 });
        const app = await startTessivo({
          dev: true,
          prepare: withSettings({ ...QUIP_SETTINGS, tessivo_ai_config: { provider, model, apiKey: "" } }),
        });
        try {
          const { driver } = app;
          await driver.manage().window().setRect({ width: 1280, height: 800 });
          await routeCloudToFake(driver);
          await openGraphBoard(driver);
          // The quip overlay is its own chunk, loaded once the canvas has painted; its solo veil
          // says it listens.
          await find(driver, ".tvo-honne-veil-label", 15_000);
          // Not waited for: the bubble may come and go before the replay's batch is through.
          await driver.executeScript(`void window.__TESSIVO_TEST__.replaySegments([{ t0Ms: 0, text: "来期の予算をもう一度見直しましょう" }]);`);
          const seen = [];
          await waitFor(async () => {
            const text = await driver.executeScript("return [...document.querySelectorAll('.tvo-honne-text')].map((e) => e.textContent).join('|')");
            if (text) seen.push(text);
            return text === "また予算の話か";
          }, { timeoutMs: 15_000, message: "the quip's words, without braces" }).catch(async (e) => {
            const shown = JSON.stringify(seen.slice(0, 5));
            throw new Error(`${e.message}; requests: ${JSON.stringify(ollama.requests.map((r) => [r.path, r.user.slice(0, 40)]))}\n${shown}`);
          });
          const calls = ollama.requests.filter(isQuipCall);
          assert.equal(calls.length, 1);
          assert.equal(calls[0].service, service);
          const body = JSON.stringify(calls[0].json);
          assert.doesNotMatch(body, /"format"|response_format|responseMimeType|application\/json/);
        } finally {
          await app.stop();
          await ollama.close();
        }
      });
    }
  });

  test("the engine address: localhost passes the test, another port is refused before saving; readiness ends ready with 取得 enabled", { timeout: 180_000 }, async () => {
    const ollama = await startFakeOllama(() => JSON.stringify({ nodes: [] }), { waitMs: 5000 });
    const app = await startTessivo({ env: RENDER_ENV, prepare: withSettings() });
    try {
      const { driver } = app;
      await driver.manage().window().setRect({ width: 1280, height: 860 });
      await openSettingsTab(driver, "AI");
      await (await byText(driver, "button", "▸ 詳細設定（上級者向け）")).click();
      const field = await find(driver, "input[placeholder='http://127.0.0.1:11434']");
      await retype(driver, field, "http://localhost:11434");
      // The new address is looked at as it is typed (the waits are fail-safes, not figures).
      await byText(driver, "div", "✓ 準備完了 — このまま使えます", 15_000);
      const fetchButton = await byText(driver, "button", "取得", 15_000);
      await waitFor(() => reachable(driver, fetchButton), { timeoutMs: 15_000, message: "取得 enabled" });

      await (await byText(driver, "button", "🔌 接続を確認")).click();
      await waitFor(async () => /^✓ 接続成功/m.test(await pageText(driver)), { timeoutMs: 12_000, message: "the connection test passes" });
      const test = ollama.requests.find((r) => /テスト/.test(r.user));
      assert.ok(test, "the test reached the fake");

      await retype(driver, field, "http://127.0.0.1:11435");
      const refused = await find(driver, "[data-testid=engine-address-refused]").catch(async (e) => {
        throw new Error(`${e.message}: the field holds ${await field.getAttribute("value")}\n${await pageText(driver)}`);
      });
      assert.match(await refused.getText(), /^この画面から接続できるのは http:\/\/127\.0\.0\.1:11434 と http:\/\/localhost:11434/);
      await (await byText(driver, "button", "保存")).click();
      await waitFor(async () => /⚠ この画面から接続できるのは/.test(await pageText(driver)), { message: "save refused" });
      await sleep(300);
      assert.doesNotMatch(JSON.stringify(storedSettings(app)), /11435/);
      assert.doesNotMatch(await pageText(driver), FORBIDDEN);
      await grabWindow(driver, "engine-address-refused");
    } finally {
      await app.stop();
      await ollama.close();
    }
  });

  test("the AI and speech tabs in the dark theme name no macOS hardware or on-device model", { timeout: 120_000 }, async () => {
    const app = await startTessivo({ env: { ...RENDER_ENV, GTK_THEME: "Adwaita:dark" }, prepare: withSettings() });
    try {
      const { driver } = app;
      await driver.manage().window().setRect({ width: 1280, height: 860 });
      assert.equal(await driver.executeScript("return matchMedia('(prefers-color-scheme: dark)').matches"), true);
      await assertLinuxWording(driver, "dark");
    } finally {
      await app.stop();
    }
  });

  test(
    "a first start with no network and no ollama: the wizard explains the failed download, finds a copied model; then the notice names the download page",
    { skip: !fs.existsSync(tinyModelTool) && `no ${tinyModelTool} (build with tests)`, timeout: 240_000 },
    async () => {
      const app = await startTessivo({ env: { ...RENDER_ENV, PATH: "/usr/bin:/bin" }, mockMedia: true, fakeOpener: true });
      try {
        const { driver } = app;
        await driver.manage().window().setRect({ width: 1280, height: 860 });
        const inWizard = (label) => byText(driver, "button", label, 20_000);
        await find(driver, ".tvo-onb-card", 20_000);
        // The warm-up has failed by now (nothing listens); the notice still waits for the wizard.
        await waitFor(() => driver.executeScript("return !document.querySelector('.tvo-tabbar [data-status=loading]')"), { timeoutMs: 8000, message: "warm-up over" }).catch(() => {});
        await sleep(1500);
        assert.equal((await driver.findElements(By.css(".tvo-banner"))).length, 0, "no notice behind the wizard");

        await (await inWizard("許可する")).click();
        await waitFor(async () => /許可済み/.test(await (await find(driver, ".tvo-onb-card")).getText()), { timeoutMs: 15_000, message: "microphone" });
        await (await inWizard("続ける")).click();
        await waitFor(async () => /メモはどこに置く？/.test(await (await find(driver, ".tvo-onb-card")).getText()), { message: "vault step" });
        await (await inWizard("続ける")).click();
        const row = await find(driver, "[data-testid=onboarding-speech]");
        await waitFor(async () => /モデルが未ダウンロードです/.test(await row.getText()), { message: "model missing" });

        // The download fails: no network here.
        await (await inWizard("ダウンロード")).click();
        const failure = await find(driver, ".tvo-onb-card [data-testid=download-failure]", 30_000);
        const failureText = await failure.getText();
        assert.match(failureText, /^ネットワークにつながっていないため、モデルをダウンロードできませんでした。/);
        assert.match(failureText, /Download failed: /);
        const folder = path.join(app.dataDir, "models");
        assert.equal(await (await find(driver, ".tvo-onb-card [data-testid=model-folder]")).getText(), folder);
        const open = await inWizard("フォルダを開く");
        // The card scrolls when it outgrows the window; its buttons stay in view below.
        await driver.executeScript("arguments[0].scrollIntoView({ block: 'center' })", open);
        assert.ok(await reachable(driver, open), "the folder button on screen");
        await open.click();
        await waitFor(() => app.opened().includes(folder), { message: `opened ${folder}: ${app.opened()}` });
        assert.ok(fs.statSync(folder).isDirectory(), "the folder exists once opened");
        assert.doesNotMatch(await pageText(driver), /resources\/models/);
        await grabWindow(driver, "engine-onboarding-download-failed");

        // A model copied in is found without leaving the wizard.
        const made = spawnSync(tinyModelTool, [path.join(app.dir, "ggml-small.bin")], { encoding: "utf8" });
        assert.equal(made.status, 0, made.stderr);
        fs.copyFileSync(path.join(app.dir, "ggml-small.bin"), path.join(folder, "ggml-small.bin"));
        await waitFor(async () => /音声認識モデル準備完了/.test(await row.getText()), { timeoutMs: 15_000, message: "the step ready" });
        assert.ok((await driver.findElements(By.css(".tvo-onb-card"))).length === 1, "still in the wizard");

        // After the wizard: the notice matches the machine.
        await (await inWizard("最初の会話を始める")).click();
        const banner = await find(driver, ".tvo-banner", 10_000);
        const said = await banner.getText();
        assert.match(said, /Ollama/);
        assert.match(said, /ollama\.com\/download\/linux/);
        assert.doesNotMatch(said, /ollama serve/);
        await (await banner.findElement(By.css(".tvo-banner-link"))).click();
        await waitFor(() => app.opened().includes("https://ollama.com/download/linux"), { message: `opened the page: ${app.opened()}` });
        await grabWindow(driver, "engine-notice-not-installed");

        // A file cut short reads as damaged, with a new download offered.
        const whole = fs.readFileSync(path.join(folder, "ggml-small.bin"));
        fs.writeFileSync(path.join(folder, "ggml-small.bin"), whole.subarray(0, whole.length - 4096));
        await assertLinuxWording(driver, "light");
        await openSettingsTab(driver, "音声");
        await find(driver, "[data-testid=model-damaged]", 5000);
        const again = await byText(driver, "button", "もう一度ダウンロード");
        assert.ok(await reachable(driver, again));
        await grabWindow(driver, "engine-speech-damaged");
      } finally {
        await app.stop();
      }
    },
  );
}
