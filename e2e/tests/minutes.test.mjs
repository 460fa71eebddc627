// The minutes board on the real binary in development mode: replayed speech stays as raw
// segments with the model off; with a model on 127.0.0.1:11434 (a fake Ollama) the board's
// file takes the formatted Markdown, and the accepted final polish replaces it.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { evalAsync, queueDialogAnswers, sleep, startTessivo, waitFor, withSettings } from "../lib/tessivo.mjs";
import { RENDER_ENV, grabWindow } from "../lib/screens.mjs";
import { dropKeptState, keepState, restoreState } from "../lib/restart.mjs";
import net from "node:net";
import { occupyEnginePort, startFakeOllama } from "../lib/fakeOllama.mjs";

const artifacts = process.env.TESSIVO_E2E_ARTIFACTS || path.join(os.tmpdir(), "tessivo-e2e-artifacts");
fs.mkdirSync(artifacts, { recursive: true });

const MEETING = [
  { t0Ms: 0, text: "来月のリリース日程について確認します" },
  { t0Ms: 300, text: "リリースは五月の第二週で確定したいです" },
  { t0Ms: 600, text: "担当は開発チームのリーダーにお願いします" },
  { t0Ms: 900, text: "テスト工程はもう一週間必要です" },
];

const REALTIME = "## リリース日程\n\nリリースは五月の第二週で確定したい。担当は開発チームのリーダー。";
const POLISHED = "# リリース計画の確認\n\n## リリース日程\n\n- 五月の第二週で確定\n- 担当: 開発チームのリーダー\n- テスト工程にもう一週間";

/** The minutes board's file: its body and data block. */
function boardFile(app) {
  const dir = path.join(app.dataDir, "vault");
  if (!fs.existsSync(dir)) return null;
  const name = fs.readdirSync(dir).find((n) => n.endsWith(".md"));
  if (!name) return null;
  const text = fs.readFileSync(path.join(dir, name), "utf8");
  const m = text.match(/```tessivo-data\n([\s\S]*?)\n```/);
  return m ? { text, data: JSON.parse(m[1]) } : null;
}

/** Opens a new minutes board from the home view and replays the meeting into it. */
async function replayIntoMinutesBoard(driver) {
  await driver.manage().window().setRect({ width: 1280, height: 800 });
  const kinds = await waitFor(async () => {
    const list = await driver.findElements(By.css(".tvo-hero-kind"));
    return list.length >= 2 ? list : null;
  }, { timeoutMs: 10000, message: "home view" });
  let minutesKind = null;
  for (const k of kinds) if ((await k.getAttribute("textContent")).includes("議事録")) minutesKind = k;
  assert.ok(minutesKind, "the home view offers a minutes board");
  await minutesKind.click();
  await waitFor(async () => (await driver.findElements(By.css(".tvo-minutes .cm-editor")))[0], { message: "minutes editor" });
  await waitFor(() => driver.executeScript("return window.__TESSIVO_TEST_READY__ === true"), { message: "test hook" });
  await driver.manage().setTimeouts({ script: 60000 });
  const replay = await evalAsync(driver, `async () => { await window.__TESSIVO_TEST__.replaySegments(${JSON.stringify(MEETING)}); }`);
  assert.equal(replay.ok, true, replay.error);
}

const bannerText = async (driver) => {
  const b = await driver.findElements(By.css(".tvo-minutes-banner"));
  return b.length > 0 ? b[0].getText() : "";
};

test("with the model switched off the minutes board keeps the raw utterances in its file", async () => {
  const app = await startTessivo({ dev: true, prepare: withSettings({ tessivo_ai_enabled: false }) });
  try {
    const { driver } = app;
    await replayIntoMinutesBoard(driver);
    const file = await waitFor(
      () => {
        const f = boardFile(app);
        return f && f.data.rawSegments?.length === MEETING.length ? f : null;
      },
      { timeoutMs: 8000, message: "board file with the raw segments" },
    );
    assert.match(file.text, /tessivo-kind: transcript/);
    assert.deepEqual(
      file.data.rawSegments.map((s) => [s.id, s.text, s.finalized]),
      MEETING.map((s) => [`audio-${s.t0Ms}`, s.text, true]),
    );
    // Nothing formatted them, and the raw text shown while recording never became minutes.
    assert.equal(file.data.transcript?.markdown ?? "", "");
    assert.equal(file.data.transcript?.lastFormattedRawId ?? null, null);
    // The final polish on stop says why it did nothing.
    await waitFor(async () => (await bannerText(driver)) === "AI が未設定またはオフです", { message: "the model-off banner" });
  } finally {
    await app.stop();
  }
});

/** The raw text the editor shows after the minutes, one string per shown line. */
const rawLines = (driver) =>
  driver.executeScript("return [...document.querySelectorAll('.tvo-minutes .cm-raw')].map((e) => e.textContent)");
const texts = MEETING.map((s) => s.text);

test("a minutes board used with no model shows what was said after leaving it and after a restart, and its file body holds it", async () => {
  let app = await startTessivo({ dev: true, env: RENDER_ENV, prepare: withSettings({ tessivo_ai_enabled: false }) });
  let keep;
  try {
    let { driver } = app;
    await replayIntoMinutesBoard(driver);
    await waitFor(async () => (await rawLines(driver)).join() === texts.join(), { message: "raw text while recording" });
    const file = await waitFor(
      () => {
        const f = boardFile(app);
        return f && f.data.rawSegments?.length === MEETING.length ? f : null;
      },
      { timeoutMs: 8000, message: "board file with the raw segments" },
    );
    // The vault's note shows what was said, though nothing formatted it.
    assert.ok(file.text.includes("---\n\n" + texts.join("\n\n") + "\n\n```tessivo-data\n"), file.text);

    // Leaving for the home view and coming back rebuilds the raw region.
    await (await driver.findElement(By.css(".tvo-home-btn"))).click();
    await waitFor(async () => (await driver.findElements(By.css(".tvo-minutes"))).length === 0, { message: "home view" });
    await (await driver.findElement(By.css(".tvo-tab"))).click();
    await waitFor(async () => (await rawLines(driver)).join() === texts.join(), { message: "raw text after reopening" });

    await sleep(1500);
    const name = fs.readdirSync(path.join(app.dataDir, "vault")).find((n) => n.endsWith(".md"));
    const before = fs.readFileSync(path.join(app.dataDir, "vault", name));
    keep = keepState(app);
    await app.stop();

    app = await startTessivo({ dev: true, env: RENDER_ENV, prepare: restoreState(keep) });
    driver = app.driver;
    await driver.manage().window().setRect({ width: 1280, height: 800 });
    await waitFor(async () => (await rawLines(driver)).join() === texts.join(), { timeoutMs: 10000, message: "raw text after a restart" });
    const shown = (css) => driver.executeScript("return document.querySelector(arguments[0])?.textContent ?? null", css);
    assert.equal(await shown(".tvo-minutes-title"), "議事録 1");
    assert.equal(await shown(".tvo-minutes-count"), "0字");
    const rawOnTop = await driver.executeScript(`
      return [...document.querySelectorAll(".tvo-minutes .cm-raw")].every((e) => {
        const r = e.getBoundingClientRect();
        return r.width > 0 && document.elementFromPoint(r.left + 4, r.top + r.height / 2)?.closest(".cm-raw") === e;
      });`);
    assert.equal(rawOnTop, true, "the raw lines are drawn in the editor");
    const shot = await grabWindow(driver, "minutes-raw-after-restart");
    assert.ok(fs.statSync(shot).size > 10_000, "the minutes screenshot holds a drawn window");
    // Viewing it wrote nothing.
    await sleep(1500);
    assert.ok(fs.readFileSync(path.join(app.dataDir, "vault", name)).equals(before), "the minutes file is byte-identical");
  } finally {
    await app.stop();
    dropKeptState(keep);
  }
});

test("a section typed below the raw text reads back below it after a restart, in the editor and the file", async () => {
  let app = await startTessivo({ dev: true, env: RENDER_ENV, prepare: withSettings({ tessivo_ai_enabled: false }) });
  let keep;
  const section = ["## Decisions", "- Estimate by next week"];
  const editorText = (driver) =>
    driver.executeScript("return [...document.querySelectorAll('.tvo-minutes .cm-line')].map((e) => e.textContent)");
  try {
    let { driver } = app;
    await replayIntoMinutesBoard(driver);
    await waitFor(async () => (await rawLines(driver)).join() === texts.join(), { message: "raw text while recording" });
    await waitFor(async () => (await bannerText(driver)) === "AI が未設定またはオフです", { message: "the recording's end" });
    await (await driver.findElement(By.css(".tvo-minutes .cm-content"))).click();
    await driver.actions().keyDown(Key.CONTROL).sendKeys(Key.END).keyUp(Key.CONTROL).perform();
    await driver.actions().sendKeys(Key.ENTER, section[0], Key.ENTER, section[1]).perform();
    const shown = [...texts, ...section];
    // The live preview hides the heading's "## " and draws the list marker as a bullet off the cursor's line.
    const plain = (lines) => lines.map((l) => l.replace(/^(## |- |•)/, ""));
    await waitFor(async () => plain(await editorText(driver)).join("|") === plain(shown).join("|"), { message: "the typed section below the raw text" });
    const file = await waitFor(() => {
      const f = boardFile(app);
      return f && f.data.transcript?.markdown?.includes(section[1]) ? f : null;
    }, { timeoutMs: 8000, message: "the board file with the typed section" });
    assert.ok(file.text.includes(texts.join("\n\n") + "\n\n" + section.join("\n") + "\n\n```tessivo-data\n"), file.text);
    keep = keepState(app);
    await app.stop();

    app = await startTessivo({ dev: true, env: RENDER_ENV, prepare: restoreState(keep) });
    driver = app.driver;
    await waitFor(async () => (await rawLines(driver)).join() === texts.join(), { timeoutMs: 10000, message: "raw text after a restart" });
    assert.deepEqual(plain(await editorText(driver)), plain(shown));
    // On screen the typed heading is drawn below the last raw line.
    const below = await driver.executeScript(`
      const raw = [...document.querySelectorAll(".tvo-minutes .cm-raw")].at(-1).getBoundingClientRect();
      const line = [...document.querySelectorAll(".tvo-minutes .cm-line")].find((e) => e.textContent.includes("Decisions"));
      const r = line.getBoundingClientRect();
      return r.top >= raw.bottom && document.elementFromPoint(r.left + 8, r.top + r.height / 2)?.closest(".cm-line") === line;`);
    assert.equal(below, true, "the typed section is drawn below the raw text");
    const shot = await grabWindow(driver, "minutes-section-below-raw-after-restart");
    assert.ok(fs.statSync(shot).size > 10_000, "the minutes screenshot holds a drawn window");
  } finally {
    await app.stop();
    dropKeptState(keep);
  }
});

const UNREACHABLE_REALTIME = "AI エンジンに接続できませんでした。話した内容はそのまま残し、次の発言で整形を再試行します。";
const UNREACHABLE_POLISH = "AI エンジンに接続できませんでした。話した内容は整形せずにそのまま残します。";

test("with the model on and nothing answering at the engine's address the minutes banner says so in Japanese and the raw text stays", async () => {
  // Every connection to the engine's port is dropped at once, as with nothing listening.
  const release = await occupyEnginePort(net.createServer((s) => s.destroy()), 120_000);
  const app = await startTessivo({ dev: true, env: RENDER_ENV, prepare: withSettings({}) });
  try {
    const { driver } = app;
    await waitFor(async () => (await driver.findElements(By.css(".tvo-banner"))).length === 1, { timeoutMs: 10000, message: "warm-up banner" });
    await driver.executeScript(`
      window.__bannerTexts = [];
      new MutationObserver(() => {
        const t = document.querySelector(".tvo-minutes-banner")?.textContent;
        if (t && window.__bannerTexts.at(-1) !== t) window.__bannerTexts.push(t);
      }).observe(document.body, { childList: true, subtree: true, characterData: true });`);
    await replayIntoMinutesBoard(driver);
    await waitFor(async () => (await bannerText(driver)) === UNREACHABLE_POLISH, { timeoutMs: 10000, message: "the polish banner" });
    // The realtime pass failed first with its own text; the request facility's text never shows.
    const seen = await driver.executeScript("return window.__bannerTexts");
    assert.deepEqual(seen, [UNREACHABLE_REALTIME, UNREACHABLE_POLISH]);
    assert.equal(await driver.executeScript("return document.body.textContent.includes('Load failed')"), false);
    assert.equal((await rawLines(driver)).join(), texts.join());

    // The development label and the warm-up banner's close button do not overlap.
    const boxes = await driver.executeScript(`
      const r = (css) => { const b = document.querySelector(css).getBoundingClientRect(); return { l: b.left, t: b.top, r: b.right, b: b.bottom }; };
      return { label: r(".tvo-dev-label"), banner: r(".tvo-banner"), close: r(".tvo-banner button"), minutes: r(".tvo-minutes-banner") };`);
    const apart = (a, b) => a.r <= b.l || b.r <= a.l || a.b <= b.t || b.b <= a.t;
    assert.ok(apart(boxes.label, boxes.banner), JSON.stringify(boxes));
    assert.ok(boxes.close.r > boxes.close.l && boxes.close.r <= boxes.label.l, JSON.stringify(boxes));
    const shot = await grabWindow(driver, "minutes-engine-unreachable");
    assert.ok(fs.statSync(shot).size > 10_000, "the minutes screenshot holds a drawn window");
  } finally {
    await app.stop();
    await release();
  }
});

test("with a model on 127.0.0.1:11434 the board's file holds the formatted minutes, then the accepted polish", async () => {
  const ollama = await startFakeOllama(({ user }) => {
    let json;
    try {
      json = JSON.parse(user);
    } catch {
      return "";
    }
    if (typeof json?.new_segs === "string") return JSON.stringify({ operations: [{ type: "append", markdown: REALTIME }] });
    if (typeof json?.raw_tail === "string") return JSON.stringify({ operations: [{ type: "replaceFull", markdown: POLISHED }] });
    return JSON.stringify({ operations: [] });
  });
  const app = await startTessivo({ dev: true, prepare: withSettings({}) });
  try {
    const { driver } = app;
    await replayIntoMinutesBoard(driver);

    const minutesCalls = () => ollama.requests.map((r) => ({ r, json: (() => { try { return JSON.parse(r.user); } catch { return null; } })() })).filter((c) => c.json && "current" in c.json);
    // Three segments start a pass at once; the fourth waits for the stop's polish.
    const realtime = await waitFor(() => minutesCalls().find((c) => "new_segs" in c.json), { timeoutMs: 10000, message: "a realtime pass" });
    assert.equal(realtime.r.origin, "app://localhost");
    assert.deepEqual(realtime.json, { current: "", new_segs: MEETING.slice(0, 3).map((s) => s.text).join("\n"), headings: [] });

    const formatted = await waitFor(
      () => {
        const f = boardFile(app);
        return f && f.data.transcript?.markdown === REALTIME ? f : null;
      },
      { timeoutMs: 8000, message: "board file with the formatted minutes" },
    );
    assert.equal(formatted.data.transcript.lastFormattedRawId, "audio-600");
    assert.ok(formatted.text.includes(REALTIME), "the file's body is the minutes");

    const polish = await waitFor(() => minutesCalls().find((c) => "raw_tail" in c.json), { timeoutMs: 10000, message: "the final polish" });
    assert.deepEqual(polish.json, { current: REALTIME, raw_tail: MEETING[3].text });
    const accept = await waitFor(async () => (await driver.findElements(By.css(".tvo-polish-accept")))[0], { message: "polish proposal" });
    assert.match(await driver.findElement(By.css(".tvo-polish-counts")).getText(), /^\+\d+行 · −\d+行$/);
    await accept.click();
    await waitFor(async () => (await bannerText(driver)) === "最終整形を適用しました", { message: "the applied banner" });

    const polished = await waitFor(
      () => {
        const f = boardFile(app);
        return f && f.data.transcript?.markdown === POLISHED ? f : null;
      },
      { timeoutMs: 8000, message: "board file with the polished minutes" },
    );
    assert.equal(polished.data.transcript.lastFormattedRawId, "audio-900");
    assert.equal(polished.data.rawSegments.length, MEETING.length);

    // The download goes through the save dialog and lands where it says.
    const target = path.join(app.home, "transcript.md");
    await queueDialogAnswers(driver, [target]);
    await driver.findElement(By.css(".tvo-minutes-download")).click();
    await waitFor(() => fs.existsSync(target) && fs.readFileSync(target, "utf8") === POLISHED, { message: "the downloaded minutes" });
  } finally {
    await app.stop();
    await ollama.close();
  }
});
