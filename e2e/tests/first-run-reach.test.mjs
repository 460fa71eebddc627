// First run and settings without a dead end, on the real binary in namespaces of its own (no
// network, the engine's port ours, mounts of our own for a full or read-only vault): the
// wizard's primary button within reach at three window sizes in every state, one engine state
// for the wizard, the notice and the AI tab, the settings dialog's keyboard cycle and Escape,
// a key that stays with its service, and the save failures said in Japanese.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { startFakeOllama } from "../lib/fakeOllama.mjs";
import { insideOwnNetwork, testInOwnNetwork } from "../lib/netns.mjs";
import { RENDER_ENV, screenshot } from "../lib/screens.mjs";
import { button, sleep, startTessivo, waitFor, waitText, withSettings } from "../lib/tessivo.mjs";

testInOwnNetwork(import.meta.url, "first run and settings within reach, in namespaces of their own", { timeout: 900_000, mounts: true });

const WIZARD = ".tvo-onb-card";
const SIZES = [
  [900, 600],
  [1200, 760],
  [1366, 768],
];
// No ollama on PATH (nor in the usual places here): the engine is not installed.
const BARE = { ...RENDER_ENV, PATH: "/usr/bin:/bin" };

/** The element is what the pointer meets at its centre: drawn, on top, inside the window. */
const reachable = (driver, el) =>
  driver.executeScript(
    `const el = arguments[0]; const r = el.getBoundingClientRect();
     const x = r.left + r.width / 2, y = r.top + r.height / 2;
     if (x < 0 || y < 0 || x > innerWidth || y > innerHeight) return false;
     const hit = document.elementFromPoint(x, y);
     return !!hit && (hit === el || el.contains(hit)) && !el.disabled;`,
    el,
  );

/** Tab from the start of the dialog reaches `el` within the dialog's own stops. */
async function tabReaches(driver, el) {
  await driver.executeScript("document.activeElement?.blur()");
  for (let i = 0; i < 40; i++) {
    await driver.actions().sendKeys(Key.TAB).perform();
    if (await driver.executeScript("return document.activeElement === arguments[0]", el)) return true;
  }
  return false;
}

/** At every size the step's primary button is on screen and the keyboard gets to it. */
async function primaryWithinReach(driver, label, shot) {
  for (const [width, height] of SIZES) {
    await driver.manage().window().setRect({ width, height });
    await waitFor(() => driver.executeScript("return innerWidth === arguments[0] && innerHeight <= arguments[1]", width, height), {
      message: `window ${width}x${height}`,
    });
    // The card's entrance and the resize settle.
    await sleep(400);
    const primary = await button(driver, WIZARD, label);
    assert.ok(await reachable(driver, primary), `${label} under the pointer at ${width}x${height}`);
    assert.ok(await tabReaches(driver, primary), `Tab reaches ${label} at ${width}x${height}`);
    const img = await screenshot(driver, `first-run-${shot}-${width}x${height}`);
    assert.equal(img.width, width);
  }
}

/** Through the microphone and vault steps (each checked at every size) to the ready step. */
async function toReadyStep(driver, checkSteps) {
  await (await button(driver, WIZARD, "許可する", 20_000)).click();
  await waitText(driver, WIZARD, /許可済み/, 15_000);
  if (checkSteps) await primaryWithinReach(driver, "続ける", "mic");
  await (await button(driver, WIZARD, "続ける")).click();
  await waitText(driver, WIZARD, /メモはどこに置く？/);
  if (checkSteps) await primaryWithinReach(driver, "続ける", "vault");
  await (await button(driver, WIZARD, "続ける")).click();
  await waitText(driver, WIZARD, /準備ができました/);
}

/** The tab bar's gear, once the workspace is up. */
async function openSettings(driver) {
  const shown = async () => (await driver.findElements(By.css(".tvo-set-dialog"))).length === 1;
  // A click while the workspace is still being put up can be lost: pressed again until it opens.
  await waitFor(
    async () => {
      if (await shown()) return true;
      const gear = (await driver.findElements(By.css("button[aria-label='設定']")))[0];
      await gear?.click();
      await sleep(500);
      return shown();
    },
    { timeoutMs: 20_000, message: "the settings dialog" },
  );
}

const noBannerFor = async (driver, ms) => {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    assert.equal((await driver.findElements(By.css(".tvo-banner"))).length, 0, "no engine notice");
    await sleep(200);
  }
};

if (insideOwnNetwork) {
  test("the wizard with no model and after a failed download: every step's primary button within reach at three sizes", { timeout: 300_000 }, async () => {
    const app = await startTessivo({ env: BARE, mockMedia: true, fakeOpener: true });
    try {
      const { driver } = app;
      await toReadyStep(driver, true);
      await waitText(driver, WIZARD, /未導入です/, 15_000);
      await primaryWithinReach(driver, "最初の会話を始める", "ready-no-model");
      // The speech model's download fails: there is no network here. The card grows.
      await (await button(driver, WIZARD, "ダウンロード")).click();
      await waitFor(async () => (await driver.findElements(By.css(`${WIZARD} [data-testid=download-failure]`))).length === 1, {
        timeoutMs: 30_000,
        message: "the failed download explained",
      });
      await primaryWithinReach(driver, "最初の会話を始める", "ready-download-failed");
      await (await button(driver, WIZARD, "最初の会話を始める")).click();
      await waitFor(async () => (await driver.findElements(By.css(WIZARD))).length === 0, { message: "wizard closed" });
    } finally {
      await app.stop();
    }
  });

  test("the wizard with the engine up and its model missing: 取得 offered and the primary button within reach", { timeout: 240_000 }, async () => {
    const ollama = await startFakeOllama(() => "{}", { waitMs: 5000, models: [] });
    const app = await startTessivo({ env: BARE, mockMedia: true });
    try {
      const { driver } = app;
      await toReadyStep(driver, false);
      await button(driver, WIZARD, "取得", 15_000);
      await primaryWithinReach(driver, "最初の会話を始める", "ready-engine-no-model");
    } finally {
      await app.stop();
      await ollama.close();
    }
  });

  test("an engine started while the wizard is open: 確認する finds its model, and after the wizard no notice comes", { timeout: 240_000 }, async () => {
    const app = await startTessivo({ env: BARE, mockMedia: true, fakeOpener: true });
    let ollama = null;
    try {
      const { driver } = app;
      await driver.manage().window().setRect({ width: 1200, height: 760 });
      await toReadyStep(driver, false);
      await waitText(driver, WIZARD, /未導入です/, 15_000);
      ollama = await startFakeOllama(() => "{}", { waitMs: 5000, models: ["gemma4:e4b"] });
      await (await button(driver, WIZARD, "確認する")).click();
      await waitText(driver, WIZARD, /✓ ローカル AI 準備完了/, 10_000);
      assert.equal((await driver.findElements(By.xpath(`//div[contains(@class,"tvo-onb-card")]//button[normalize-space(.)="取得"]`))).length, 0, "no 取得 for a listed model");
      await (await button(driver, WIZARD, "最初の会話を始める")).click();
      await waitFor(async () => (await driver.findElements(By.css(WIZARD))).length === 0, { message: "wizard closed" });
      await noBannerFor(driver, 5000);
      assert.equal(await driver.executeScript("return [...(document.querySelector('.tvo-ai-dot')?.classList ?? [])].find((c) => c !== 'tvo-ai-dot') ?? null"), "running");
    } finally {
      await app.stop();
      await ollama?.close();
    }
  });

  test("the AI tab starting `ollama serve`: the engine notice goes once the engine answers", { timeout: 240_000 }, async () => {
    let ollama = null;
    const app = await startTessivo({
      env: (a) => {
        // An ollama program that only says it was asked to serve; the test then serves.
        const bin = path.join(a.dir, "engine-bin");
        fs.mkdirSync(bin, { recursive: true });
        fs.writeFileSync(path.join(bin, "ollama"), `#!/bin/sh\nprintf '%s\\n' "$*" >> '${path.join(a.dir, "ollama.log")}'\n`, { mode: 0o755 });
        return { ...RENDER_ENV, PATH: `${bin}:/usr/bin:/bin` };
      },
      prepare: withSettings({ tessivo_ai_config: { provider: "local", model: "gemma4:e4b", apiKey: "" } }),
    });
    try {
      const { driver } = app;
      await driver.manage().window().setRect({ width: 1200, height: 760 });
      const banner = await waitFor(async () => (await driver.findElements(By.css(".tvo-banner")))[0], { timeoutMs: 20_000, message: "the notice" });
      assert.match(await banner.getText(), /接続できません/);
      await openSettings(driver);
      await waitFor(() => fs.existsSync(path.join(app.dir, "ollama.log")) && /serve/.test(fs.readFileSync(path.join(app.dir, "ollama.log"), "utf8")), {
        timeoutMs: 15_000,
        message: "the AI tab ran ollama serve",
      });
      ollama = await startFakeOllama(() => "{}", { waitMs: 5000, models: ["gemma4:e4b"] });
      const served = Date.now();
      await waitText(driver, ".tvo-set-dialog", /準備完了 — このまま使えます/, 10_000);
      // A guard against a notice that never goes; the time it took is a figure, not a limit.
      await waitFor(async () => (await driver.findElements(By.css(".tvo-banner"))).length === 0, { timeoutMs: 30_000, message: "the notice gone" });
      console.log(`notice gone ${Date.now() - served} ms after the engine came up`);
      await screenshot(driver, "first-run-ai-tab-ready");
    } finally {
      await app.stop();
      await ollama?.close();
    }
  });

  test("the settings dialog: Tab visits every focusable element once per cycle both ways; Escape over it closes only the shortcut list", { timeout: 180_000 }, async () => {
    const app = await startTessivo({ env: BARE, prepare: withSettings() });
    try {
      const { driver } = app;
      await driver.manage().window().setRect({ width: 1200, height: 760 });
      await openSettings(driver);
      // The AI tab settles: no engine here, and no on-device model (its reason folded away).
      await waitText(driver, ".tvo-set-dialog", /Ollama をインストールしましょう/, 15_000).catch(async (e) => {
        throw new Error(`${e.message}: ${await driver.executeScript("return document.body.innerText")}`);
      });
      await waitFor(async () => (await driver.findElements(By.css(".tvo-set-dialog summary"))).length === 1, { message: "the reason disclosure" });
      await waitText(driver, ".tvo-set-dialog", /Gemma 4 E4B/, 10_000);
      const name = `const name = (e) => e.localName + ":" + (e.getAttribute("aria-label") || e.textContent.trim().slice(0, 24));`;
      const expected = await driver.executeScript(`${name}
        const sel = "a[href],button:not([disabled]),input:not([disabled]),select:not([disabled]),textarea:not([disabled]),summary,[tabindex]:not([tabindex='-1'])";
        return [...document.querySelector(".tvo-set-dialog").querySelectorAll(sel)].filter((e) => e.checkVisibility() && !e.closest("[inert]")).map(name);`);
      for (const must of ["summary:理由", "button:キャンセル", "button:保存", "button:🔌 接続を確認"]) assert.ok(expected.includes(must), `${must} among ${expected}`);
      const visit = async (back) => {
        const seen = [];
        for (let i = 0; i < expected.length; i++) {
          if (back) await driver.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();
          else await driver.actions().sendKeys(Key.TAB).perform();
          seen.push(await driver.executeScript(`${name} return name(document.activeElement);`));
        }
        return seen;
      };
      // From the last stop, one whole cycle forwards starts at the first; then backwards.
      await driver.executeScript("const s = [...document.querySelectorAll('.tvo-set-dialog button')]; s[s.length - 1].focus();");
      assert.deepEqual(await visit(false), expected);
      const back = await visit(true);
      assert.deepEqual(back, [...expected.slice(0, -1)].reverse().concat(expected.at(-1)));

      // An unsaved edit, then the shortcut list over the dialog.
      await (await button(driver, ".tvo-set-dialog", "文脈")).click();
      const area = await waitFor(async () => (await driver.findElements(By.css(".tvo-set-dialog textarea")))[0], { message: "the context field" });
      await area.sendKeys("まだ保存していないメモ");
      const tabButton = await button(driver, ".tvo-set-dialog", "文脈");
      await driver.executeScript("arguments[0].focus()", tabButton);
      await driver.actions().sendKeys("?").perform();
      await waitFor(async () => (await driver.findElements(By.css(".tvo-keys"))).length === 1, { message: "the shortcut list" });
      await driver.actions().sendKeys(Key.ESCAPE).perform();
      await waitFor(async () => (await driver.findElements(By.css(".tvo-keys"))).length === 0, { message: "the list closed" });
      await sleep(300);
      assert.equal((await driver.findElements(By.css(".tvo-set-dialog"))).length, 1, "settings still open");
      assert.equal(await area.getAttribute("value"), "まだ保存していないメモ");
      assert.ok(
        await driver.executeScript("return document.activeElement === arguments[0]", tabButton),
        `focus back where it was, not on ${await driver.executeScript("const e = document.activeElement; return e ? e.outerHTML.slice(0, 120) : null")}`,
      );
      await screenshot(driver, "first-run-settings-after-escape");
      await driver.actions().sendKeys(Key.ESCAPE).perform();
      await waitFor(async () => (await driver.findElements(By.css(".tvo-set-dialog"))).length === 0, { message: "settings closed by a second Escape" });
    } finally {
      await app.stop();
    }
  });

  test("in development mode a key stays with its service: another service shows an empty field, and its test carries only its own key", { timeout: 180_000 }, async () => {
    const ollama = await startFakeOllama(() => JSON.stringify({ nodes: [{ label: "テスト" }] }), { waitMs: 5000 });
    const app = await startTessivo({ env: BARE, dev: true, prepare: withSettings() });
    try {
      const { driver } = app;
      await driver.manage().window().setRect({ width: 1200, height: 760 });
      // The cloud hosts lead to the fake on loopback; the page's requests are otherwise unchanged.
      await driver.executeScript(`
        const real = window.fetch.bind(window);
        window.fetch = (input, init) => real(String(input instanceof Request ? input.url : input)
          .replace("https://api.openai.com", "http://127.0.0.1:11434")
          .replace("https://generativelanguage.googleapis.com", "http://127.0.0.1:11434"), init);`);
      await openSettings(driver);
      const card = async (label) =>
        waitFor(async () => (await driver.findElements(By.xpath(`//div[contains(@class,"tvo-set-dialog")]//button[b[normalize-space(.)=${JSON.stringify(label)}]]`)))[0], { message: label });
      await (await card("クラウド")).click();
      await (await card("OpenAI")).click();
      const key = await waitFor(async () => (await driver.findElements(By.css("input[aria-label='API キー']")))[0], { message: "the key field" });
      await key.sendKeys("sk-openai-secret-1234");
      await (await card("Gemini")).click();
      assert.equal(await key.getAttribute("value"), "", "the other service's field is empty");
      const testButton = await button(driver, ".tvo-set-dialog", "🔌 接続を確認");
      assert.equal(await testButton.isEnabled(), false);
      await driver.executeScript("arguments[0].click()", testButton);
      await sleep(500);
      const cloud = () => ollama.requests.filter((r) => r.service !== "ollama");
      assert.equal(cloud().length, 0, "no test without a key");
      await key.sendKeys("AIza-gemini-5678");
      await testButton.click();
      await waitText(driver, ".tvo-set-dialog", /✓ 接続成功/, 12_000);
      // Every request the fake saw (the local warm-up too) is looked at for the other key.
      const sent = ollama.requests.map((r) => `${r.url} ${JSON.stringify(r.headers)} ${JSON.stringify(r.json)}`).join("\n");
      assert.deepEqual(cloud().map((r) => r.service), ["gemini"]);
      assert.match(sent, /AIza-gemini-5678/);
      assert.doesNotMatch(sent, /sk-openai-secret/);
      await (await card("OpenAI")).click();
      assert.equal(await key.getAttribute("value"), "sk-openai-secret-1234", "its own key comes back with its service");
      await screenshot(driver, "first-run-settings-cloud-key");
    } finally {
      await app.stop();
      await ollama.close();
    }
  });

  for (const [kind, mountOptions, cause] of [
    ["full", "size=64k", /ディスクの空き容量が足りません/],
    ["read-only", "ro", /読み取り専用/],
  ]) {
    test(`a ${kind} vault: one Japanese notice naming the file and the cause, the system's text below`, { timeout: 180_000 }, async () => {
      let vault = null;
      const app = await startTessivo({
        env: RENDER_ENV,
        prepare: (a) => {
          withSettings()(a);
          vault = path.join(a.dataDir, "vault");
          fs.mkdirSync(vault, { recursive: true });
          const mounted = spawnSync("mount", ["-t", "tmpfs", "-o", mountOptions, "tessivo-vault", vault], { encoding: "utf8" });
          assert.equal(mounted.status, 0, mounted.stderr);
          if (kind === "full") {
            // Filled to the last byte before the program starts.
            const fd = fs.openSync(path.join(vault, "filler"), "w");
            try {
              for (;;) fs.writeSync(fd, Buffer.alloc(4096, 1));
            } catch (e) {
              assert.equal(e.code, "ENOSPC");
            } finally {
              fs.closeSync(fd);
            }
          }
        },
      });
      try {
        const { driver } = app;
        await driver.manage().window().setRect({ width: 1200, height: 760 });
        const graph = await waitFor(async () => (await driver.findElements(By.css(".tvo-hero-kind")))[0], { timeoutMs: 20_000, message: "the home view" });
        await sleep(600);
        await graph.click();
        const notice = await waitFor(async () => (await driver.findElements(By.css(".tvo-save-failure")))[0], { timeoutMs: 15_000, message: "the save failure" });
        const [said, system] = (await notice.getText()).split("\n");
        assert.match(said, /^「.+\.md」を保存できませんでした。/);
        assert.ok(said.includes("ボード-1.md"), `names the board's file: ${said}`);
        assert.match(said, cause);
        assert.match(system, kind === "full" ? /No space left on device/i : /Read-only file system/i);
        // One notice for the cause, also after more failed saves.
        await sleep(2000);
        const alerts = await driver.executeScript("return [...document.querySelectorAll('.tvo-notices [role=alert]')].map((e) => e.textContent)");
        assert.equal(alerts.filter((t) => cause.test(t)).length, 1, alerts.join(" | "));
        await screenshot(driver, `first-run-vault-${kind}`);
      } finally {
        await app.stop();
        if (vault) spawnSync("umount", [vault]);
      }
    });
  }

  test("a model switch during a download: the shown model keeps its own status, and the download shows again with its model", { timeout: 180_000 }, async () => {
    // A model repository on loopback whose small model trickles in and never ends while the test looks.
    const sockets = new Set();
    const repo = http.createServer((req, res) => {
      if (!/ggml-small\.bin$/.test(req.url ?? "")) return res.writeHead(404).end("Entry not found");
      res.writeHead(200, { "Content-Length": 64 * 1024 * 1024, "Content-Type": "application/octet-stream" });
      const tick = setInterval(() => res.write(Buffer.alloc(64 * 1024)), 200);
      res.on("close", () => clearInterval(tick));
    });
    repo.on("connection", (c) => sockets.add(c));
    await new Promise((resolve) => repo.listen(0, "127.0.0.1", resolve));
    const app = await startTessivo({
      env: { ...RENDER_ENV, TESSIVO_WHISPER_MODEL_BASE_URL: `http://127.0.0.1:${repo.address().port}` },
      dev: true,
      prepare: withSettings(),
    });
    try {
      const { driver } = app;
      await driver.manage().window().setRect({ width: 1200, height: 760 });
      await openSettings(driver);
      await (await button(driver, ".tvo-set-dialog", "音声")).click();
      // Brought into the dialog's scrolled view first, then pressed.
      const press = (el) => driver.executeScript("arguments[0].scrollIntoView({ block: 'center' })", el).then(() => el.click());
      const model = async (label) =>
        press(await waitFor(async () => (await driver.findElements(By.xpath(`//div[contains(@class,"tvo-set-dialog")]//button[b[normalize-space(.)=${JSON.stringify(label)}]]`)))[0], { message: label }));
      const box = "[data-testid=whisper-status]";
      const bar = async () => (await driver.findElements(By.css(`${box} [role=progressbar]`))).length;
      await model("Small");
      await waitText(driver, box, /ggml-small\.bin/);
      await press(await button(driver, box, "ダウンロード"));
      await waitFor(async () => (await bar()) === 1, { message: "the small model's download runs" });
      await waitFor(async () => Number(await driver.executeScript(`return document.querySelector("${box} [role=progressbar]")?.getAttribute("aria-valuenow") ?? 0`)) > 0, { timeoutMs: 15_000, message: "progress" });

      await model("Base");
      await waitText(driver, box, /ggml-base\.bin/);
      assert.equal(await bar(), 0, "no bar of another model's download");
      assert.ok(await button(driver, box, "ダウンロード"), "the base model offers its own download");
      assert.doesNotMatch(await driver.findElement(By.css(box)).getAttribute("class"), /good/, "not shown as installed");
      await screenshot(driver, "first-run-speech-other-model");

      await model("Small");
      await waitFor(async () => (await bar()) === 1, { message: "the small model's download shown again" });
      await screenshot(driver, "first-run-speech-download-again");
    } finally {
      await app.stop();
      for (const c of sockets) c.destroy();
      await new Promise((resolve) => repo.close(resolve));
    }
  });
}
