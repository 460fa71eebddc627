// First start on the real binary: the onboarding dialog without a microphone and without the
// local engine, what finishing it stores, and the command palette loading the sample meeting
// into a new board's file.
import assert from "node:assert/strict";
import fs from "node:fs";
import net from "node:net";
import path from "node:path";
import { test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { occupyEnginePort } from "../lib/fakeOllama.mjs";
import { button, queueDialogAnswers, sleep, startTessivo, textOf, waitFor, waitText } from "../lib/tessivo.mjs";
import { dropKeptState, keepState, restoreState } from "../lib/restart.mjs";

// Under Xvfb WebKit's DMA-BUF renderer never delivers a frame; the shared-memory path draws.
// No ollama on PATH (nor in the usual install places on this machine): the engine is not installed.
const BARE_ENV = { WEBKIT_DISABLE_DMABUF_RENDERER: "1", MESA_SHADER_CACHE_DISABLE: "true", PATH: "/usr/bin:/bin" };

const settingsOf = (app) => {
  const file = path.join(app.dataDir, "tessivo.json");
  return fs.existsSync(file) ? JSON.parse(fs.readFileSync(file, "utf8")) : {};
};
function dataBlock(text) {
  const m = text.match(/```tessivo-data\n([\s\S]*?)\n```/);
  return m ? JSON.parse(m[1]) : null;
}

/**
 * Holds the local engine's fixed port with a listener that drops every connection, so nothing
 * answers there while the wizard probes. Another run's fake Ollama on the port is waited for.
 */
function holdEnginePort(waitMs = 120_000) {
  return occupyEnginePort(
    net.createServer((s) => s.destroy()),
    waitMs,
  );
}

const WIZARD = ".tvo-onb-card";

/** A first start with nothing answering on the engine's port, so the wizard's engine line
 *  settles on "not installed" and its layout stays put; `stop()` also frees the port. */
async function startWithoutEngine(options) {
  const release = await holdEnginePort();
  try {
    const app = await startTessivo({ env: BARE_ENV, ...options });
    const stop = app.stop;
    app.stop = async () => {
      await stop();
      await release();
    };
    return app;
  } catch (e) {
    await release();
    throw e;
  }
}
const NOT_INSTALLED = /未導入です。まずは Tessivo の基本体験から始められます/;

// Waiting for another run's fake engine to free the port may take a while.
const SLOW = { timeout: 240_000 };

test("a first start without microphone or engine can finish onboarding; it stores done and the vault, and no AI configuration", SLOW, async () => {
  const app = await startWithoutEngine({ fakeOpener: true });
  try {
    const { driver } = app;
    await waitText(driver, WIZARD, /ぼく Tako。はじめまして/, 15_000);
    // The dialog cannot be dismissed.
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    await driver.actions().move({ x: 5, y: 5 }).click().perform();
    await sleep(200);
    assert.ok(await textOf(driver, WIZARD), "wizard still shown");

    // The user refuses the microphone (the shell itself grants every audio request of its own
    // page); each request is counted.
    await driver.executeScript(`window.__e2eMicRequests = 0;
      navigator.mediaDevices.getUserMedia = () => {
        window.__e2eMicRequests++;
        return Promise.reject(new DOMException("Permission denied", "NotAllowedError"));
      };`);
    const next = await button(driver, WIZARD, "続ける");
    assert.equal(await next.isEnabled(), false);
    await (await button(driver, WIZARD, "許可する")).click();
    await waitText(driver, `${WIZARD} [role=alert]`, /マイクへのアクセスが拒否されました。/);
    assert.match(await textOf(driver, WIZARD), /拒否/);
    assert.equal(await (await button(driver, WIZARD, "続ける")).isEnabled(), false);

    // Asking again is offered: a second request, refused again.
    assert.equal(await driver.executeScript("return window.__e2eMicRequests"), 1);
    await (await button(driver, WIZARD, "もう一度許可を求める")).click();
    await waitFor(
      async () =>
        (await driver.executeScript("return window.__e2eMicRequests")) === 2 &&
        (await driver.findElements(By.css(`${WIZARD} [role=alert]`))).length === 1,
      { message: "a second request, refused" },
    );
    await (await button(driver, WIZARD, "マイクなしで続ける")).click();

    await waitText(driver, WIZARD, /メモはどこに置く？/);
    const shownVault = await waitFor(
      async () => {
        const t = await textOf(driver, "[data-testid=onboarding-vault-path]");
        return t && t !== "（未設定）" ? t : null;
      },
      { message: "default vault path" },
    );
    assert.equal(shownVault, path.join(app.dataDir, "vault"));
    await (await button(driver, WIZARD, "続ける")).click();

    await waitText(driver, WIZARD, /準備ができました/);
    await waitText(driver, WIZARD, NOT_INSTALLED, 15_000);
    await (await button(driver, WIZARD, "インストールページを開く")).click();
    await waitFor(() => app.opened().length > 0, { message: "download page opened" });
    assert.deepEqual(app.opened(), ["https://ollama.com/download/linux"]);

    await (await button(driver, WIZARD, "最初の会話を始める")).click();
    await waitFor(async () => (await driver.findElements(By.css(WIZARD))).length === 0, { message: "wizard closed" });

    const settings = await waitFor(() => (settingsOf(app).tessivo_onboarding_done === true ? settingsOf(app) : null), {
      message: "tessivo_onboarding_done stored",
    });
    // The vault path is kept in the page's local storage.
    assert.equal(await driver.executeScript("return localStorage.getItem('tessivo_vault_path')"), shownVault);
    assert.ok(fs.statSync(shownVault).isDirectory());
    const aiKeys = (keys) => keys.filter((k) => k === "tessivo_ai_config" || k === "tessivo_ai_enabled");
    assert.deepEqual(aiKeys(Object.keys(settings)), []);
    assert.deepEqual(aiKeys(await driver.executeScript("return Object.keys(localStorage)")), []);
  } finally {
    await app.stop();
  }
});

test("after onboarding with a microphone, Ctrl+K runs the palette: a new graph board, then the sample meeting in its file", SLOW, async () => {
  const app = await startWithoutEngine({ mockMedia: true });
  try {
    const { driver } = app;
    await waitText(driver, WIZARD, /ぼく Tako。はじめまして/, 15_000);
    await (await button(driver, WIZARD, "許可する")).click();
    await waitText(driver, WIZARD, /許可済み/);
    await (await button(driver, WIZARD, "続ける")).click();
    await waitText(driver, WIZARD, /メモはどこに置く？/);
    await (await button(driver, WIZARD, "続ける")).click();
    await waitText(driver, WIZARD, NOT_INSTALLED, 15_000);
    await (await button(driver, WIZARD, "最初の会話を始める")).click();
    await waitFor(async () => (await driver.findElements(By.css(WIZARD))).length === 0, { message: "wizard closed" });
    await waitFor(() => settingsOf(app).tessivo_onboarding_done === true, { message: "tessivo_onboarding_done stored" });

    const palette = async (query) => {
      await driver.actions().keyDown(Key.CONTROL).sendKeys("k").keyUp(Key.CONTROL).perform();
      const field = await waitFor(async () => (await driver.findElements(By.css(".tvo-palette input")))[0], { message: "palette" });
      await waitFor(() => driver.executeScript("return document.activeElement === arguments[0]", field), { message: "palette field focused" });
      if (query) await field.sendKeys(query);
      return field;
    };

    // The palette opens and closes on Ctrl+K.
    await palette("");
    await driver.actions().keyDown(Key.CONTROL).sendKeys("k").keyUp(Key.CONTROL).perform();
    await waitFor(async () => (await driver.findElements(By.css(".tvo-palette"))).length === 0, { message: "palette closed" });

    // "新しいボードを作成" opens the new-board dialog; its graph option makes the board.
    (await palette("新しいボード")).sendKeys(Key.ENTER);
    const option = await waitFor(
      async () => {
        for (const o of await driver.findElements(By.css(".tvo-newboard-card button"))) {
          if ((await o.getAttribute("textContent")).includes("グラフ")) return o;
        }
        return null;
      },
      { message: "graph option of the new-board dialog" },
    );
    await option.click();
    await waitFor(async () => (await driver.findElements(By.css(".react-flow__pane"))).length > 0, { message: "graph board" });

    (await palette("サンプル")).sendKeys(Key.ENTER);
    await waitFor(async () => (await driver.findElements(By.css(".tvo-confirm-card"))).length > 0, { message: "confirmation" });
    assert.equal(await textOf(driver, "#tvo-confirm-message"), "サンプルボードを読み込みますか？\n現在のボードの内容は消去されます。");
    await (await button(driver, ".tvo-confirm-card", "OK")).click();

    const vault = path.join(app.dataDir, "vault");
    const data = await waitFor(
      () => {
        if (!fs.existsSync(vault)) return null;
        for (const name of fs.readdirSync(vault).filter((n) => n.endsWith(".md"))) {
          const d = dataBlock(fs.readFileSync(path.join(vault, name), "utf8"));
          if (d && d.nodes.length === 16) return d;
        }
        return null;
      },
      { timeoutMs: 10_000, message: "the sample's board file" },
    );
    // The layout keeps the nodes sorted by place (top to bottom, then left to right).
    assert.deepEqual(
      data.nodes.map((n) => n.id).sort((a, b) => a.localeCompare(b, "en", { numeric: true })),
      Array.from({ length: 16 }, (_, i) => `sample-node-${i + 1}`),
    );
    assert.equal(data.nodes.find((n) => n.id === "sample-node-1").data.label, "AIレコメンド機能 — Q3リリース計画");
    assert.equal(data.edges.length, 15);
    assert.ok(data.edges.some((e) => e.id === "e-sample-node-1-sample-node-2"));
    assert.deepEqual(
      data.entries.map((e) => [e.id, e.nodeIds]),
      Array.from({ length: 16 }, (_, i) => [`s${i + 1}`, [`sample-node-${i + 1}`]]),
    );
    assert.equal(
      await driver.executeScript("return document.querySelectorAll('.react-flow__node').length"),
      16,
    );
  } finally {
    await app.stop();
  }
});

test("a folder chosen in onboarding takes the first board at once, and the next start shows it", SLOW, async () => {
  let app = await startWithoutEngine({ mockMedia: true });
  let keep;
  try {
    let { driver } = app;
    const chosen = path.join(app.home, "notes");
    fs.mkdirSync(chosen, { recursive: true });
    await waitText(driver, WIZARD, /ぼく Tako。はじめまして/, 15_000);
    await (await button(driver, WIZARD, "許可する")).click();
    await waitText(driver, WIZARD, /許可済み/);
    await (await button(driver, WIZARD, "続ける")).click();
    await waitText(driver, WIZARD, /メモはどこに置く？/);
    await queueDialogAnswers(driver, [chosen]);
    await (await button(driver, WIZARD, "場所を選ぶ")).click();
    await waitText(driver, "[data-testid=onboarding-vault-path]", new RegExp(`^${chosen}$`));
    await (await button(driver, WIZARD, "続ける")).click();
    await waitText(driver, WIZARD, NOT_INSTALLED, 15_000);
    await (await button(driver, WIZARD, "最初の会話を始める")).click();
    await waitFor(async () => (await driver.findElements(By.css(WIZARD))).length === 0, { message: "wizard closed" });

    // The first board of this run is written into the chosen folder, none into the default one.
    await (await waitFor(async () => (await driver.findElements(By.css(".tvo-hero-kind")))[0], { message: "home view" })).click();
    await waitFor(async () => (await driver.findElements(By.css(".react-flow__pane"))).length > 0, { message: "graph board" });
    const mdIn = (dir) => (fs.existsSync(dir) ? fs.readdirSync(dir).filter((n) => n.endsWith(".md")) : []);
    const [file] = await waitFor(() => (mdIn(chosen).length === 1 ? mdIn(chosen) : null), {
      message: "the board's file in the chosen folder",
    });
    assert.deepEqual(mdIn(path.join(app.dataDir, "vault")), []);
    const id = /tessivo-id: (\S+)/.exec(fs.readFileSync(path.join(chosen, file), "utf8"))[1];

    keep = keepState(app);
    await app.stop();
    app = await startTessivo({ env: BARE_ENV, prepare: restoreState(keep) });
    driver = app.driver;
    await waitFor(
      () => driver.executeScript("return JSON.parse(localStorage.getItem('tessivo_workspace_v1') || 'null')?.activeBoardId === arguments[0] && !!document.querySelector('.tvo-tab')", id),
      { timeoutMs: 10_000, message: "the first board open after the restart" },
    );
  } finally {
    await app.stop();
    dropKeptState(keep);
  }
});
