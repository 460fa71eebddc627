// Speech on the real binary outside development mode: recording without a speech model says
// what to do and opens the speech tab; the tab downloads the model from a loopback model
// repository with its progress; then recording runs on the downloaded model.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { By } from "selenium-webdriver";
import { repoRoot, sleep, startTessivo, tessivoBinary, waitFor, withSettings } from "../lib/tessivo.mjs";
import { RENDER_ENV, grabWindow } from "../lib/screens.mjs";

const buildDir = path.resolve(path.dirname(tessivoBinary), "../..");
const tinyModelTool = path.join(buildDir, "native/tests/whisper/write_tiny_model");
const MODEL_PATH = "/ggerganov/whisper.cpp/resolve/main/ggml-small.bin";
const MISSING_TEXT =
  "音声認識モデルがまだありません。設定の「音声」タブで Whisper モデルをダウンロードしてから、もう一度録音してください。";
// A model file in the build or source folder is found before any download.
const installedSomewhere = [
  path.join(repoRoot, "resources/models/ggml-small.bin"),
  path.join(path.dirname(tessivoBinary), "models/ggml-small.bin"),
].some((file) => fs.existsSync(file));
const skip = (!fs.existsSync(tinyModelTool) && `no ${tinyModelTool} (build with tests)`) ||
  (installedSomewhere && "a small model file is installed in the build or source folder");

const artifacts = process.env.TESSIVO_E2E_ARTIFACTS || path.join(os.tmpdir(), "tessivo-e2e-artifacts");
fs.mkdirSync(artifacts, { recursive: true });

/**
 * The model repository on loopback: GET (and a byte range, as the real one serves) of the model
 * file, sent in small pieces with pauses so that a download takes a few seconds.
 */
function startModelRepository(body) {
  const requests = [];
  const server = http.createServer((req, res) => {
    requests.push(`${req.method} ${req.url}`);
    if (req.method !== "GET" || req.url !== MODEL_PATH) {
      res.writeHead(404, { "Content-Type": "text/plain" }).end("Entry not found");
      return;
    }
    let data = body;
    const range = /^bytes=(\d+)-(\d*)$/.exec(req.headers.range ?? "");
    if (range) {
      const start = Number(range[1]);
      const end = range[2] ? Number(range[2]) : body.length - 1;
      data = body.subarray(start, end + 1);
      res.writeHead(206, { "Content-Length": data.length, "Content-Range": `bytes ${start}-${end}/${body.length}`, "Accept-Ranges": "bytes" });
    } else {
      res.writeHead(200, { "Content-Length": data.length, "Content-Type": "application/octet-stream", "Accept-Ranges": "bytes" });
    }
    let at = 0;
    const piece = 64 * 1024;
    const send = () => {
      if (res.destroyed) return;
      if (at >= data.length) return res.end();
      res.write(data.subarray(at, at + piece));
      at += piece;
      setTimeout(send, 120);
    };
    send();
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () =>
      resolve({
        url: `http://127.0.0.1:${server.address().port}`,
        requests,
        close: () => new Promise((done) => server.close(done)),
      }),
    );
  });
}

const pageText = (driver) => driver.executeScript("return document.body.innerText");
const text = (driver, css) => driver.executeScript("const e = document.querySelector(arguments[0]); return e ? e.textContent : null", css);
/** Luminance (0 dark to 1 light) of an element's text colour. */
const textLuminance = (driver, css) =>
  driver.executeScript(
    `const c = getComputedStyle(document.querySelector(arguments[0])).color.match(/[\\d.]+/g).map(Number);
     return (0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]) / 255;`,
    css,
  );

async function find(driver, css, timeoutMs = 8000) {
  return waitFor(async () => (await driver.findElements(By.css(css)))[0], { timeoutMs, message: css });
}

/** A graph board, then 話し始める. */
async function recordOnNewBoard(driver) {
  await (await find(driver, ".tvo-hero-kind")).click();
  await find(driver, ".react-flow__pane");
  await (await find(driver, "button[aria-label='録音を開始']")).click();
}

let modelBytes;
let modelDir;
before(() => {
  if (skip) return;
  modelDir = fs.mkdtempSync(path.join(os.tmpdir(), "tessivo-e2e-repo-"));
  const file = path.join(modelDir, "ggml-small.bin");
  const made = spawnSync(tinyModelTool, [file, "テスト"], { encoding: "utf8" });
  assert.equal(made.status, 0, made.stderr);
  modelBytes = fs.readFileSync(file);
});
after(() => modelDir && fs.rmSync(modelDir, { recursive: true, force: true }));

test("outside development mode a missing model opens the speech tab with its message, and the tab downloads it with progress", { skip, timeout: 180_000 }, async () => {
  const repo = await startModelRepository(modelBytes);
  const app = await startTessivo({
    env: { ...RENDER_ENV, TESSIVO_WHISPER_MODEL_BASE_URL: repo.url },
    prepare: withSettings(),
    mockMedia: true,
  });
  try {
    const { driver } = app;
    await driver.manage().window().setRect({ width: 1280, height: 860 });

    // Recording with no model: one message, and the speech tab opens.
    await recordOnNewBoard(driver);
    await waitFor(async () => (await text(driver, "[data-testid=speech-notice]")) === MISSING_TEXT, {
      timeoutMs: 10_000,
      message: "the missing-model message in the speech tab",
    });
    await waitFor(async () => (await text(driver, ".tvo-set-dialog [role=tab][aria-selected=true]")) === "音声", {
      message: "the speech tab selected",
    });
    const status = await find(driver, "[data-testid=whisper-status]");
    await waitFor(async () => /Whisper small model is not installed yet/.test(await status.getText()), { message: "not installed" });
    const shown = await pageText(driver);
    // One message on screen: the tab's, not also Tako's bubble (the screen reader's status line
    // says it too).
    const onScreen = shown.split("\n").filter((l) => l.includes("音声認識モデルがまだありません") && !l.startsWith("録音エラー: "));
    assert.equal(onScreen.length, 1, shown);
    assert.doesNotMatch(shown, /service-not-allowed|Mac 標準|Dictation|プライバシーとセキュリティ/);
    // No engine choice outside development mode; the model choice, its status and the microphone.
    assert.doesNotMatch(shown, /\nエンジン\n/);
    for (const part of ["Whisper モデル", "ローカルモデルの状態", "マイクデバイス", "Small"]) assert.ok(shown.includes(part), part);
    assert.ok((await textLuminance(driver, ".tvo-set-dialog")) < 0.5, "dark text: the light theme");
    await sleep(300);
    await grabWindow(driver, "speech-no-model");

    // The download, with its bar moving.
    await (await find(driver, "[data-testid=whisper-status] button")).click();
    const seen = new Set();
    let shot = false;
    await waitFor(
      async () => {
        const bar = await driver.findElements(By.css("[data-testid=whisper-status] [role=progressbar]"));
        if (bar[0]) {
          const now = Number(await bar[0].getAttribute("aria-valuenow"));
          seen.add(now);
          if (!shot && now >= 30 && now < 100) {
            const line = await text(driver, "[data-testid=whisper-status] .tvo-set-col");
            assert.match(line, /^\d+% · \d+\.\d \/ 1\.5 MiB$/);
            shot = true;
            await grabWindow(driver, "speech-downloading");
          }
        }
        return /Whisper small model is installed/.test(await status.getText());
      },
      { timeoutMs: 60_000, intervalMs: 40, message: "the model installed" },
    );
    assert.ok([...seen].some((v) => v > 0 && v < 100), `progress between 0 and 100: ${[...seen]}`);
    assert.ok(shot, "a screenshot while downloading");
    const installed = path.join(app.dataDir, "models/ggml-small.bin");
    assert.ok(fs.readFileSync(installed).equals(modelBytes), "the installed file is the repository's");
    assert.equal(fs.existsSync(`${installed}.part`), false);
    assert.deepEqual(repo.requests, [`GET ${MODEL_PATH}`]);
    assert.match(await status.getText(), /1\.5 MiB/);
    assert.equal(await driver.findElements(By.css("[data-testid=whisper-status] button")).then((b) => b.length), 0);
    await sleep(300);
    await grabWindow(driver, "speech-tab-light");

    // With the model in place recording starts and hears the synthetic microphone.
    assert.equal(await text(driver, "[data-testid=speech-notice]"), null, "the message goes once the model is in place");
    await (await find(driver, "button[aria-label='設定を閉じる']")).click();
    await (await find(driver, "button[aria-label='録音を再試行']")).click();
    await find(driver, "button[aria-label='録音を停止']", 15_000);
    await waitFor(async () => (await pageText(driver)).includes("テスト"), { timeoutMs: 30_000, message: "the model's words on the page" });
    assert.doesNotMatch(await pageText(driver), /音声認識エラー|service-not-allowed|network/);
    // The synthetic microphone's tone is far above 0.0005: the meter's bars stand well above rest.
    const bars = await driver.executeScript(
      "return [...document.querySelectorAll('.level-meter > span')].map((b) => b.getBoundingClientRect().height)",
    );
    assert.equal(bars.length, 5);
    assert.ok(bars.every((h) => h >= 10), `bar heights ${bars}`);
    await grabWindow(driver, "speech-recording");
    await (await find(driver, "button[aria-label='録音を停止']")).click();
  } finally {
    await app.stop();
    await repo.close();
  }
});

test("the speech tab in the dark theme", { skip, timeout: 120_000 }, async () => {
  const app = await startTessivo({ env: { ...RENDER_ENV, GTK_THEME: "Adwaita:dark" }, prepare: withSettings() });
  try {
    const { driver } = app;
    await driver.manage().window().setRect({ width: 1280, height: 860 });
    assert.equal(await driver.executeScript("return matchMedia('(prefers-color-scheme: dark)').matches"), true);
    await recordOnNewBoard(driver);
    await waitFor(async () => (await text(driver, "[data-testid=speech-notice]")) === MISSING_TEXT, {
      timeoutMs: 10_000,
      message: "the missing-model message",
    });
    await find(driver, "[data-testid=whisper-status] button");
    assert.ok((await textLuminance(driver, ".tvo-set-dialog")) > 0.5, "light text: the dark theme");
    assert.doesNotMatch(await pageText(driver), /service-not-allowed/);
    await sleep(300);
    await grabWindow(driver, "speech-tab-dark");
  } finally {
    await app.stop();
  }
});

test("onboarding's ready step reports the missing speech model with its download", { skip, timeout: 120_000 }, async () => {
  const app = await startTessivo({ env: { ...RENDER_ENV, PATH: "/usr/bin:/bin" }, mockMedia: true });
  try {
    const { driver } = app;
    await driver.manage().window().setRect({ width: 1280, height: 860 });
    const wizardButton = (label) =>
      find(driver, ".tvo-onb-card", 20_000).then(() =>
        waitFor(async () => (await driver.findElements(By.xpath(`//div[contains(@class,'tvo-onb-card')]//button[normalize-space(.)=${JSON.stringify(label)}]`)))[0], {
          timeoutMs: 15_000,
          message: label,
        }),
      );
    await (await wizardButton("許可する")).click();
    await waitFor(async () => /許可済み/.test(await text(driver, ".tvo-onb-card")), { timeoutMs: 15_000, message: "microphone granted" });
    await (await wizardButton("続ける")).click();
    await waitFor(async () => /メモはどこに置く？/.test(await text(driver, ".tvo-onb-card")), { message: "vault step" });
    await (await wizardButton("続ける")).click();
    const row = await find(driver, "[data-testid=onboarding-speech]", 10_000);
    await waitFor(async () => /モデルが未ダウンロードです/.test(await row.getText()), { message: "speech model missing" });
    const card = await text(driver, ".tvo-onb-card");
    assert.match(card, /音声認識モデル（Whisper Small）が必要です/);
    await find(driver, ".tvo-onb-card [data-testid=whisper-status] button");
    assert.match(await text(driver, ".tvo-onb-card [data-testid=whisper-status]"), /Whisper small model is not installed yet/);
    await sleep(400);
    await grabWindow(driver, "onboarding-ready-speech");
  } finally {
    await app.stop();
  }
});

test("the built front end names no macOS speech or privacy settings", () => {
  const dist = path.join(buildDir, "frontend/dist");
  const files = fs.readdirSync(dist, { recursive: true }).filter((f) => /\.(js|html|css)$/.test(f));
  assert.ok(files.length > 0, dist);
  for (const f of files) {
    const body = fs.readFileSync(path.join(dist, f), "utf8");
    for (const word of ["Mac 標準", "プライバシーとセキュリティ", "Dictation"]) assert.equal(body.includes(word), false, `${word} in ${f}`);
  }
});
