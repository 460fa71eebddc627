// The live pipeline on the real binary in development mode: a replayed Japanese meeting
// grows the board's graph and topics, rule-based with the model switched off, and from
// the model's answers (a fake Ollama on loopback) with their position codes otherwise.
import assert from "node:assert/strict";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import { By } from "selenium-webdriver";
import { evalAsync, sleep, startTessivo, textOf, waitFor, withSettings } from "../lib/tessivo.mjs";
import { RENDER_ENV, grabWindow } from "../lib/screens.mjs";
import { dropKeptState, keepState, restoreState } from "../lib/restart.mjs";
import { occupyEnginePort, startFakeOllama } from "../lib/fakeOllama.mjs";

const artifacts = process.env.TESSIVO_E2E_ARTIFACTS || path.join(os.tmpdir(), "tessivo-e2e-artifacts");
fs.mkdirSync(artifacts, { recursive: true });

// Three topics; a pause after the third statement lets the first batch go on its own.
const MEETING = [
  { t0Ms: 0, text: "では今日の議題、来月のリリース日程について話しましょう" },
  { t0Ms: 400, text: "リリース日程は五月の第二週で確定したいです" },
  { t0Ms: 800, text: "担当は開発チームのリーダーにお願いします" },
  { t0Ms: 4500, text: "ただしテスト工程がまだ足りていません" },
  { t0Ms: 4900, text: "品質の確認に一週間は必要だと思います" },
  { t0Ms: 5300, text: "はい" },
  { t0Ms: 5700, text: "次に予算の配分について確認します" },
  { t0Ms: 6100, text: "開発チームの人員を二名増やす予算が必要です" },
  { t0Ms: 6500, text: "そうですね" },
  { t0Ms: 6900, text: "ところで採用計画の進み具合はどうですか" },
  { t0Ms: 7300, text: "エンジニアの面接を今月中に三件進めています" },
  { t0Ms: 7700, text: "内定者の研修計画は来週までにまとめます" },
];

const vaultOf = (app) => path.join(app.dataDir, "vault");
function boardFileName(app) {
  const dir = vaultOf(app);
  return fs.existsSync(dir) ? fs.readdirSync(dir).find((n) => n.endsWith(".md")) ?? null : null;
}
function boardData(app) {
  const name = boardFileName(app);
  if (!name) return null;
  const m = fs.readFileSync(path.join(vaultOf(app), name), "utf8").match(/```tessivo-data\n([\s\S]*?)\n```/);
  return m ? JSON.parse(m[1]) : null;
}

/** Statements the rule-based analysis takes as meaningful: the meeting without its fillers. */
const MEANINGFUL = MEETING.filter((s) => !["はい", "そうですね"].includes(s.text));

/** Opens a new graph board, replays the meeting in real time and waits until its batches are merged. */
async function replayMeeting(driver) {
  await driver.manage().window().setRect({ width: 1280, height: 800 });
  await waitFor(async () => (await driver.findElements(By.css(".tvo-hero-kind")))[0], { timeoutMs: 10000, message: "home view" });
  await (await driver.findElement(By.css(".tvo-hero-kind"))).click();
  await waitFor(async () => (await driver.findElements(By.css(".react-flow__pane")))[0], { message: "graph board" });
  await waitFor(() => driver.executeScript("return window.__TESSIVO_TEST_READY__ === true"), { message: "test hook" });
  await driver.manage().setTimeouts({ script: 60000 });
  return replay(driver, MEETING);
}

/** Replays segments into the shown board and waits until their batches are merged. */
async function replay(driver, segments, options = {}) {
  const run = await evalAsync(
    driver,
    `async () => { await window.__TESSIVO_TEST__.replaySegments(${JSON.stringify(segments)}, ${JSON.stringify(options)}); }`,
  );
  assert.equal(run.ok, true, run.error);
  await waitFor(() => driver.executeScript("return window.__TESSIVO_TEST__.isAnalyzing() === false"), {
    timeoutMs: 30000,
    message: "analysis finished",
  });
  return driver.executeScript(`
    const g = window.__TESSIVO_TEST__.getGraphSnapshot();
    return {
      nodes: g.nodes.map((n) => ({ id: n.id, label: n.data.label, trigger: n.data.trigger, topicId: n.data.topicId, emoji: n.data.emoji, logId: n.data.logId })),
      edges: g.edges.filter((e) => e.data && e.data.kind === "structure").map((e) => ({ source: e.source, target: e.target })),
    };`);
}

test("with the model switched off a replayed meeting becomes rule-based nodes in topics, saved in the board file", async () => {
  const app = await startTessivo({ dev: true, prepare: withSettings({ tessivo_ai_enabled: false }) });
  try {
    const graph = await replayMeeting(app.driver);
    assert.ok(graph.nodes.length >= 4, `only ${graph.nodes.length} nodes`);
    for (const n of graph.nodes) {
      assert.match(n.logId, /^batch-\d+-[0-9a-z]{5}$/);
      assert.match(n.topicId ?? "", /^topic-\d+-[0-9a-z]{5}$/);
    }
    const topicIds = new Set(graph.nodes.map((n) => n.topicId));
    assert.ok(topicIds.size >= 3, `nodes in ${topicIds.size} topics`);
    // Each topic's first node anchors it.
    for (const t of topicIds) assert.equal(graph.nodes.find((n) => n.topicId === t).trigger, "anchor");

    const data = await waitFor(
      () => {
        const d = boardData(app);
        return d && d.nodes.length === graph.nodes.length && d.entries.length === MEETING.length ? d : null;
      },
      { timeoutMs: 8000, message: "board file with the replayed graph" },
    );
    assert.deepEqual(
      data.nodes.map((n) => n.data.label),
      graph.nodes.map((n) => n.label),
    );
    assert.deepEqual(
      data.entries.map((e) => e.id),
      MEETING.map((s) => `audio-${s.t0Ms}`),
    );
    assert.deepEqual(data.entries.find((e) => e.id === "audio-5300").nodeIds, []);
    assert.ok(data.topics.length >= 3);
    for (const t of topicIds) assert.ok(data.topics.some((r) => r.id === t), `topic ${t} listed`);
    assert.equal(data.topics[0].label, "今日議題");
  } finally {
    await app.stop();
  }
});

test("with a model on 127.0.0.1:11434 the replay takes the model's nodes and places them by their position codes", async () => {
  const replies = [
    [/テスト工程/, [{ label: "テスト工程の不足", position: "1-1", trigger: "contrast" }, { label: "品質確認の期間", position: "1-1-1" }]],
    [/リリース日程/, [{ label: "リリース日程の確定", position: "1", trigger: "anchor", emoji: "📅" }]],
    [/予算/, [{ label: "予算配分の見直し", position: "2", trigger: "anchor" }, { label: "開発人員の増員", position: "2-1" }]],
    [/採用/, [{ label: "採用計画の進捗", position: "3" }, { label: "エンジニア面接", position: "3-1" }, { label: "内定者研修の計画", position: "3-2", trigger: "summary" }]],
  ];
  const ollama = await startFakeOllama(({ extraction }) => {
    if (!extraction) return "";
    const hit = replies.find(([re]) => re.test(extraction.batch));
    return JSON.stringify({ nodes: hit ? hit[1] : [] });
  });
  const app = await startTessivo({ dev: true, prepare: withSettings({}) });
  try {
    const graph = await replayMeeting(app.driver);
    const calls = ollama.extractions(MEETING.map((s) => s.text));
    assert.equal(calls.length, 4);
    assert.equal(calls[0].origin, "app://localhost");
    assert.equal(calls[0].extraction.outline, "なし");
    assert.equal(calls[0].extraction.batch, MEETING.slice(0, 3).map((s) => s.text).join("。"));
    assert.equal(calls[1].extraction.outline, "1. リリース日程の確定");

    const byLabel = Object.fromEntries(graph.nodes.map((n) => [n.label, n]));
    assert.deepEqual(Object.keys(byLabel).sort(), replies.flatMap(([, nodes]) => nodes.map((n) => n.label)).sort());
    const parentOf = (label) => graph.edges.find((e) => e.target === byLabel[label].id)?.source;
    const anchor = byLabel["リリース日程の確定"];
    assert.equal(anchor.emoji, "📅");
    assert.equal(anchor.trigger, "anchor");
    // "1-1" names a child of "1", which the outline of the second batch holds.
    assert.equal(parentOf("テスト工程の不足"), anchor.id);
    assert.equal(byLabel["テスト工程の不足"].trigger, "contrast");
    assert.equal(byLabel["テスト工程の不足"].topicId, anchor.topicId);
    // Codes the outline does not hold fall back to the topic's anchor.
    assert.equal(parentOf("品質確認の期間"), anchor.id);
    assert.equal(parentOf("開発人員の増員"), byLabel["予算配分の見直し"].id);
    assert.notEqual(byLabel["予算配分の見直し"].topicId, anchor.topicId);
    // The reply reader reads the closing "まとめます" as a summary: with a trigger there is no
    // automatic anchor, and the batch's later nodes hang under its first.
    assert.equal(byLabel["採用計画の進捗"].trigger, "summary");
    assert.equal(parentOf("採用計画の進捗"), undefined);
    assert.equal(parentOf("エンジニア面接"), byLabel["採用計画の進捗"].id);
    assert.equal(parentOf("内定者研修の計画"), byLabel["採用計画の進捗"].id);

    const data = await waitFor(
      () => {
        const d = boardData(app);
        return d && d.nodes.length === graph.nodes.length ? d : null;
      },
      { timeoutMs: 8000, message: "board file with the model's nodes" },
    );
    assert.deepEqual(data.nodes.map((n) => n.data.label).sort(), Object.keys(byLabel).sort());
    assert.equal(data.topics.length, 3);
  } finally {
    await app.stop();
    await ollama.close();
  }
});

// The model a fresh configuration asks the engine for.
const DEFAULT_MODEL = "gemma4:e4b";
const ENGINE_NOTICE = "AI エンジンに接続できませんでした。AI なしでグラフを続けます。";
const dotClass = (driver) => driver.executeScript("return document.querySelector('.tvo-ai-dot')?.className ?? null");

test("with the model on and nothing answering at the engine's address the replay grows rule-based nodes with a Japanese notice; banner and dot clear once the engine answers", async () => {
  // Every connection to the engine's port is dropped at once, as with nothing listening;
  // holding the port keeps other runs' fake engines off it meanwhile.
  let release = await occupyEnginePort(net.createServer((s) => s.destroy()), 120_000);
  let ollama = null;
  const app = await startTessivo({ dev: true, env: RENDER_ENV, prepare: withSettings({}) });
  try {
    const { driver } = app;
    // The warm-up found no engine.
    // No ollama program on this machine: the banner says so rather than that it does not answer.
    await waitFor(async () => /AI エンジン(に接続できません|（Ollama）がこのパソコンに見つかりません)/.test((await textOf(driver, ".tvo-banner")) ?? ""), {
      timeoutMs: 10000,
      message: "warm-up banner",
    });
    assert.match(await dotClass(driver), /\bunreachable\b/);

    await replayMeeting(driver);
    // Analysis rests between two batches too, and on a busy machine a failed engine call can
    // take a while: the rule-based nodes of every statement come in the end.
    const graph = await waitFor(
      async () => {
        const g = await driver.executeScript(
          "const t = window.__TESSIVO_TEST__; return t.isAnalyzing() ? null : t.getGraphSnapshot().nodes.map((n) => ({ logId: n.data.logId }))",
        );
        return g && g.length >= MEANINGFUL.length ? { nodes: g } : null;
      },
      { timeoutMs: 20_000, message: `a node for each of the ${MEANINGFUL.length} statements` },
    );
    for (const n of graph.nodes) assert.match(n.logId, /^batch-\d+-[0-9a-z]{5}$/);
    // The notice says what happened in Japanese; the request facility's own text never shows.
    assert.equal(await textOf(driver, ".tvo-model-error-text"), ENGINE_NOTICE);
    assert.equal(await driver.executeScript("return document.body.textContent.includes('Load failed')"), false);
    // Nothing covers the notice's text (the bottom toolbar sits below it).
    const onTop = await driver.executeScript(`
      const r = document.querySelector(".tvo-model-error-text").getBoundingClientRect();
      return [0.1, 0.5, 0.9].every((f) => document.elementFromPoint(r.left + r.width * f, r.top + r.height / 2)?.closest(".tvo-model-error"));`);
    assert.equal(onTop, true, "the notice is drawn uncovered");
    const shot = await grabWindow(driver, "engine-unreachable-notice");
    assert.ok(fs.statSync(shot).size > 10_000, "the notice screenshot holds a drawn window");
    assert.match(await dotClass(driver), /\bunreachable\b/);

    // The engine comes up: the next batch uses it, and the banner and the dot follow.
    await release();
    release = null;
    // It lists the configured model, as an engine that answers with it does.
    ollama = await startFakeOllama(
      ({ extraction }) => (extraction ? JSON.stringify({ nodes: [{ label: "議事の再開と確認", position: "4", trigger: "anchor" }] }) : ""),
      { models: [DEFAULT_MODEL] },
    );
    const resumed = "では議事を再開して内容を確認しましょう";
    const after = await replay(driver, [{ t0Ms: 90000, text: resumed }], { realtime: false });
    assert.ok(after.nodes.some((n) => n.label === "議事の再開と確認"), "the model's node");
    assert.equal(ollama.extractions([resumed]).length, 1);
    await waitFor(async () => (await textOf(driver, ".tvo-banner")) === null, { message: "banner gone" });
    assert.match(await dotClass(driver), /\brunning\b/);
  } finally {
    await app.stop();
    if (release) await release();
    if (ollama) await ollama.close();
  }
});

test("opening and viewing a board after a restart leaves its file byte-identical", async () => {
  let app = await startTessivo({ dev: true, env: RENDER_ENV, prepare: withSettings({ tessivo_ai_enabled: false }) });
  let keep;
  try {
    await replayMeeting(app.driver);
    const name = await waitFor(() => (boardData(app)?.entries.length === MEETING.length ? boardFileName(app) : null), {
      timeoutMs: 8000,
      message: "board file",
    });
    // Let the last autosave land, then take the file as it is.
    await sleep(1500);
    const before = fs.readFileSync(path.join(vaultOf(app), name));
    const saved = boardData(app).nodes.length;
    assert.ok(saved > 0);
    keep = keepState(app);
    await app.stop();

    app = await startTessivo({ dev: true, env: RENDER_ENV, prepare: restoreState(keep) });
    const { driver } = app;
    // The window keeps the size it had, so the view the program placed stays as saved.
    // The start-up opens the board; it is looked at, left for the home view and opened again.
    const shownNodes = () =>
      driver.executeScript("return window.__TESSIVO_TEST__ ? window.__TESSIVO_TEST__.getGraphSnapshot().nodes.length : 0");
    await waitFor(async () => (await shownNodes()) === saved, { timeoutMs: 10000, message: "the board's nodes" });
    await sleep(1500);
    await (await driver.findElement(By.css(".tvo-home-btn"))).click();
    await sleep(300);
    await waitFor(async () => (await driver.findElements(By.css(".react-flow__pane"))).length === 0, { message: "home view" });
    await (await driver.findElement(By.css(".tvo-tab"))).click();
    await waitFor(async () => (await driver.findElements(By.css(".react-flow__pane"))).length === 1, { message: "the board again" });
    assert.equal(await shownNodes(), saved);
    await sleep(1500);
    assert.deepEqual(fs.readdirSync(vaultOf(app)).filter((n) => n.endsWith(".md")), [name]);
    assert.ok(fs.readFileSync(path.join(vaultOf(app), name)).equals(before), "the board file is byte-identical");
  } finally {
    await app.stop();
    dropKeptState(keep);
  }
});
