// The live pipeline on the real binary in development mode: a replayed Japanese meeting
// grows the board's graph and topics, rule-based with the model switched off, and from
// the model's answers (a fake Ollama on loopback) with their position codes otherwise.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { By } from "selenium-webdriver";
import { evalAsync, startTessivo, waitFor } from "../lib/tessivo.mjs";
import { startFakeOllama } from "../lib/fakeOllama.mjs";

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

const settingsFile = (values) => async (app) => {
  fs.mkdirSync(app.dataDir, { recursive: true });
  fs.writeFileSync(path.join(app.dataDir, "tessivo.json"), JSON.stringify({ tessivo_onboarding_done: true, ...values }));
};

const vaultOf = (app) => path.join(app.dataDir, "vault");
function boardData(app) {
  const dir = vaultOf(app);
  if (!fs.existsSync(dir)) return null;
  const name = fs.readdirSync(dir).find((n) => n.endsWith(".md"));
  if (!name) return null;
  const m = fs.readFileSync(path.join(dir, name), "utf8").match(/```tessivo-data\n([\s\S]*?)\n```/);
  return m ? JSON.parse(m[1]) : null;
}

/** Opens a new graph board, replays the meeting in real time and waits until its batches are merged. */
async function replayMeeting(driver) {
  await driver.manage().window().setRect({ width: 1280, height: 800 });
  await waitFor(async () => (await driver.findElements(By.css(".tvo-hero-kind")))[0], { timeoutMs: 10000, message: "home view" });
  await (await driver.findElement(By.css(".tvo-hero-kind"))).click();
  await waitFor(async () => (await driver.findElements(By.css(".react-flow__pane")))[0], { message: "graph board" });
  await waitFor(() => driver.executeScript("return window.__TESSIVO_TEST_READY__ === true"), { message: "test hook" });
  await driver.manage().setTimeouts({ script: 60000 });
  const replay = await evalAsync(driver, `async () => { await window.__TESSIVO_TEST__.replaySegments(${JSON.stringify(MEETING)}); }`);
  assert.equal(replay.ok, true, replay.error);
  await waitFor(() => driver.executeScript("return window.__TESSIVO_TEST__.isAnalyzing() === false"), {
    timeoutMs: 20000,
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
  const app = await startTessivo({ dev: true, prepare: settingsFile({ tessivo_ai_enabled: false }) });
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
  const app = await startTessivo({ dev: true, prepare: settingsFile({}) });
  try {
    const graph = await replayMeeting(app.driver);
    const calls = ollama.extractions();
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
