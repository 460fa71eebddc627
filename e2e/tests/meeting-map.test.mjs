// The meeting map on screen, on the real binary: after a replayed three-topic meeting, a long
// text import, reopening the board and a restart, at 1280x800 and 1920x1080 with the log panel
// open and closed, the nodes the view frames read and stand in the part of the canvas nothing covers; the topic frames
// stay apart; the PNG export holds the whole graph; the saved viewport shows the nodes again.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { describe, test } from "node:test";
import { By } from "selenium-webdriver";
import { RENDER_ENV, ink, screenshot } from "../lib/screens.mjs";
import { evalAsync, queueDialogAnswers, sleep, startTessivo, waitFor, withSettings } from "../lib/tessivo.mjs";
import { dropKeptState, keepState, restoreState } from "../lib/restart.mjs";
import { startFakeOllama } from "../lib/fakeOllama.mjs";
import { GRAPH_NODES, exportPng, find, openNewBoard, readableMap, reopenFromHome, replyByBatch, waitAnalysis } from "../lib/mapView.mjs";

const MEETING = [
  { t0Ms: 0, text: "では今日の議題、来月のリリース日程について話しましょう" },
  { t0Ms: 400, text: "リリース日程は五月の第二週で確定したいです" },
  { t0Ms: 800, text: "担当は開発チームのリーダーにお願いします" },
  { t0Ms: 4500, text: "ただしテスト工程がまだ足りていません" },
  { t0Ms: 4900, text: "品質の確認に一週間は必要だと思います" },
  { t0Ms: 5700, text: "次に予算の配分について確認します" },
  { t0Ms: 6100, text: "開発チームの人員を二名増やす予算が必要です" },
  { t0Ms: 6900, text: "ところで採用計画の進み具合はどうですか" },
  { t0Ms: 7300, text: "エンジニアの面接を今月中に三件進めています" },
  { t0Ms: 7700, text: "内定者の研修計画は来週までにまとめます" },
];
const REPLIES = [
  [/テスト工程/, [{ label: "テスト工程の不足", position: "1-1", trigger: "contrast" }, { label: "品質確認の期間", position: "1-1-1" }, { label: "担当リーダーの確認", position: "1-2" }]],
  [/リリース日程/, [{ label: "リリース日程の確定", position: "1", trigger: "anchor", emoji: "📅" }, { label: "五月第二週で確定", position: "1-1" }, { label: "開発リーダーが担当", position: "1-2" }]],
  [/予算/, [{ label: "予算配分の見直し", position: "2", trigger: "anchor" }, { label: "開発人員の増員", position: "2-1" }, { label: "二名分の予算", position: "2-1-1" }]],
  // The last two share two of their three words: too far apart for the batch to take one for
  // the other, close enough for the duplicate merge that follows 7 s later.
  [
    /採用/,
    [
      { label: "採用計画の進捗", position: "3", trigger: "anchor" },
      { label: "面接・研修・評価", position: "3-1" },
      { label: "評価・予算・面接", position: "3-2", trigger: "summary" },
    ],
  ],
];
const MERGED = ["面接・研修・評価", "評価・予算・面接"];

const vaultOf = (app) => path.join(app.dataDir, "vault");
function boardData(app) {
  const dir = vaultOf(app);
  const name = fs.existsSync(dir) ? fs.readdirSync(dir).find((n) => n.endsWith(".md")) : null;
  const m = name && fs.readFileSync(path.join(dir, name), "utf8").match(/```tessivo-data\n([\s\S]*?)\n```/);
  return m ? JSON.parse(m[1]) : null;
}

/** Every drawn node that is not the live node, whether its centre lies in the canvas and the
 *  element there is its own; what covers it otherwise. */
const NODES_ON_SCREEN = `
  const canvas = document.querySelector(".tvo-canvas").getBoundingClientRect();
  const live = new Set(window.__TESSIVO_TEST__.getGraphSnapshot().nodes.filter((n) => n.data.isLive).map((n) => n.id));
  return [...document.querySelectorAll(".react-flow__node")].filter((el) => !live.has(el.dataset.id)).map((el) => {
    const r = el.getBoundingClientRect();
    const x = r.left + r.width / 2, y = r.top + r.height / 2;
    const inside = x >= canvas.left && x <= canvas.right && y >= canvas.top && y <= canvas.bottom;
    const hit = document.elementFromPoint(x, y);
    const own = hit && hit.closest(".react-flow__node");
    return { id: el.dataset.id, x: Math.round(x), y: Math.round(y), inside, own: !!own && own.dataset.id === el.dataset.id,
      cover: own ? null : hit ? hit.className.baseVal ?? hit.className : null };
  });`;

/** The nodes the view frames (the whole board, or its latest topic) read and lie in view, uncovered;
 *  `fewest`: the nodes that must at least be framed (a collapsed topic draws one for its members). */
async function assertAllOnScreen(driver, state, fewest) {
  const view = await readableMap(driver, state, { fewest, prefix: "meeting-map" });
  const shot = await screenshot(driver, `meeting-map-${state}-ink`);
  const canvas = await (await driver.findElement(By.css(".tvo-canvas"))).getRect();
  assert.ok(ink(shot, canvas) > 0.004, `${state}: the canvas shows the nodes`);
  return view.nodes;
}

const setSidebar = async (driver, open) => {
  const shown = (await driver.findElements(By.css(".tvo-sidebar"))).length > 0;
  if (shown === open) return;
  if (open) await (await find(driver, ".tvo-log-pill")).click();
  else await (await find(driver, '.tvo-sidebar button[title="ログパネルを閉じる"]')).click();
  await waitFor(async () => ((await driver.findElements(By.css(".tvo-sidebar"))).length > 0) === open, { message: `sidebar ${open}` });
};

async function replay(driver) {
  await driver.manage().setTimeouts({ script: 60_000 });
  // Fed at once, the meeting reaches the model as one batch per topic after it ends, each
  // landing on its own: the grouping that frames only the last topic unless the end frames all.
  const run = await evalAsync(driver, `async () => { await window.__TESSIVO_TEST__.replaySegments(${JSON.stringify(MEETING)}, { realtime: false }); }`);
  assert.equal(run.ok, true, run.error);
  await waitAnalysis(driver);
}

describe("the meeting map", () => {
  test("a replayed meeting is framed beside the log, its frames apart, exported whole, and shown again after reopening and a restart", async () => {
    const ollama = await startFakeOllama(replyByBatch(REPLIES));
    let app = null;
    let keep = null;
    try {
      app = await startTessivo({ dev: true, env: RENDER_ENV, prepare: withSettings({}) });
      const { driver } = app;
      await openNewBoard(driver);
      await replay(driver);
      // The keyboard rests on a control of the log panel while the merge runs in the background.
      await driver.executeScript('document.querySelector(\'.tvo-sidebar button[title="ログを全文コピー"]\').focus()');
      const count = await driver.executeScript("return window.__TESSIVO_TEST__.getGraphSnapshot().nodes.filter((n) => !n.data.isLive).length");
      assert.ok(count >= 9, `${count} nodes`);
      await assertAllOnScreen(driver, "replay-1280-open", 2);

      const frames = await driver.executeScript(
        'return [...document.querySelectorAll(".tvo-topic-frame")].map((f) => { const r = f.getBoundingClientRect(); return { x: r.left, y: r.top, w: r.width, h: r.height }; })',
      );
      assert.ok(frames.length >= 3, `${frames.length} topic frames`);
      for (let i = 0; i < frames.length; i++)
        for (let j = i + 1; j < frames.length; j++) {
          const [a, b] = [frames[i], frames[j]];
          assert.ok(a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y, `frames ${i} and ${j} meet: ${JSON.stringify([a, b])}`);
        }

      // A merge 7 s after the last batch relayouts the board: the map stays in view, and the
      // keyboard stays where it was, with no label editor opened.
      const merged = await waitFor(
        async () => {
          const labels = await driver.executeScript("return window.__TESSIVO_TEST__.getGraphSnapshot().nodes.filter((n) => !n.data.isLive).map((n) => n.data.label)");
          return labels.filter((l) => MERGED.includes(l)).length === 1 ? labels : null;
        },
        { timeoutMs: 15_000, message: "the duplicate merge" },
      );
      assert.equal(merged.length, count - 1, "one node fewer after the merge");
      const focus = await driver.executeScript(
        "const e = document.activeElement; return { title: e && e.getAttribute('title'), editors: document.querySelectorAll('.react-flow__node textarea').length }",
      );
      assert.deepEqual(focus, { title: "ログを全文コピー", editors: 0 }, "the merge left the keyboard alone");
      await assertAllOnScreen(driver, "replay-settled", 2);
      // The merged node is locked where it stood; the layout after the merge puts nothing on it.
      const boxes = await driver.executeScript(
        'return [...document.querySelectorAll(".react-flow__node")].map((el) => { const r = el.getBoundingClientRect(); return { id: el.dataset.id, x: r.left, y: r.top, w: r.width, h: r.height }; })',
      );
      for (const [i, a] of boxes.entries())
        for (const b of boxes.slice(i + 1))
          assert.ok(a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y, `nodes meet after the merge: ${JSON.stringify([a, b])}`);
      await setSidebar(driver, false);
      await assertAllOnScreen(driver, "replay-1280-closed", 2);
      await driver.manage().window().setRect({ width: 1920, height: 1080 });
      await assertAllOnScreen(driver, "replay-1920-closed", 2);
      await setSidebar(driver, true);
      await assertAllOnScreen(driver, "replay-1920-open", 2);

      // Reopened from the home view, the board shows its nodes where they were.
      await reopenFromHome(driver);
      await assertAllOnScreen(driver, "reopened-1920-open", 2);
      // The board was placed and saved: its file holds a viewport of the canvas's own, not the origin.
      const saved = await waitFor(() => boardData(app)?.viewport, { timeoutMs: 8000, message: "saved viewport" });
      assert.notDeepEqual([saved.x, saved.y, saved.zoom], [0, 0, 1]);
      await sleep(1000);
      keep = keepState(app);
      await app.stop();
      app = null;

      // After a restart the board opens readable again.
      app = await startTessivo({ dev: true, env: RENDER_ENV, prepare: restoreState(keep) });
      await restartedChecks(app);
      await importChecks(app);
    } finally {
      if (app) await app.stop();
      dropKeptState(keep);
      await ollama.close();
    }
  });
});

// 300 lines that share no more than one word each, so that duplicate merging leaves them be.
const SUBJECTS = ["予算", "採用", "品質", "営業", "広報", "法務", "研修", "物流", "設計", "保守", "契約", "調達", "人事", "経理", "顧客", "在庫", "開発", "試験", "移行", "監査"];
const ACTIONS = ["見直しを提案します", "期限を決めましょう", "しかし懸念が残ります", "あるいは外注も検討", "つまり来月に実施", "担当者を決めたい", "資料を共有します", "数値を確認しました", "優先度を上げるべき", "議論を続けましょう", "課題を整理します", "影響を調べます", "計画を更新します", "結論は保留です", "手順を統一したい"];
const LONG_LOG = SUBJECTS.flatMap((s) => ACTIONS.map((a) => `${s}の${a}`)).join("\n");

/** The first line's node on screen and its own, at the smallest readable zoom, with the lines after it in view. */
async function assertStartShown(driver, state) {
  await find(driver, ".tvo-toolbar");
  let nodes = [];
  const first = () => nodes.find((n) => n.id === "imp-node-1");
  const ok = await waitFor(
    async () => {
      nodes = await driver.executeScript(NODES_ON_SCREEN);
      return first()?.inside && first().own;
    },
    { timeoutMs: 6000, message: state },
  ).catch(() => false);
  const shot = await screenshot(driver, `meeting-map-${state}`);
  assert.ok(ok, `${state}: the first line's node ${JSON.stringify(first())}`);
  assert.ok(nodes.filter((n) => n.inside && n.own).length >= 6, `${state}: nodes in view`);
  // As small as still reads: a 14 px label at 10 px or more.
  const zoom = Number(/scale\(([\d.]+)\)/.exec(await driver.executeScript("return document.querySelector('.react-flow__viewport').style.transform"))[1]);
  assert.ok(zoom >= 0.72 && zoom < 1, `${state}: zoom ${zoom}`);
  const canvas = await (await driver.findElement(By.css(".tvo-canvas"))).getRect();
  assert.ok(ink(shot, canvas) > 0.004, `${state}: the canvas shows the nodes`);
}

/** A 300-line log imported into a new board: shown from its start beside the log at both
 *  window sizes, its edges in their own colour, and shown so again when reopened. */
async function importChecks(app) {
  const { driver } = app;
  fs.writeFileSync(path.join(app.home, "long.txt"), LONG_LOG);
  await driver.manage().window().setRect({ width: 1280, height: 800 });
  await (await find(driver, ".tvo-new-tab")).click();
  const graphOption = await waitFor(
    async () => {
      for (const o of await driver.findElements(By.css(".tvo-newboard-card button"))) {
        if ((await o.getAttribute("textContent")).includes("グラフ")) return o;
      }
      return null;
    },
    { message: "graph option of the new-board dialog" },
  );
  await graphOption.click();
  await waitFor(async () => (await driver.findElements(By.css(".tvo-tab"))).length === 2, { message: "a second board" });
  await setSidebar(driver, true);
  await queueDialogAnswers(driver, [path.join(app.home, "long.txt")]);
  await (await find(driver, 'button[title="テキストファイルを読み込んでグラフ化"]')).click();
  await (await find(driver, ".tvo-confirm-actions .tvo-pill-primary")).click();
  await find(driver, '.tvo-logs-entry[data-entry-id="imp-300"]', 30_000);
  // 300 nodes do not fit a 1280x800 window at a readable zoom: the map shows from its start, as
  // small as still reads, and what it shows is not covered.
  await assertStartShown(driver, "import-1280-open");
  await setSidebar(driver, false);
  await assertStartShown(driver, "import-1280-closed");
  await driver.manage().window().setRect({ width: 1920, height: 1080 });
  await assertStartShown(driver, "import-1920-closed");
  await setSidebar(driver, true);
  await assertStartShown(driver, "import-1920-open");

  // The import's edges are drawn in their own colour, not the accent.
  const colours = await driver.executeScript(`
    const probe = document.createElement("div");
    document.querySelector(".tvo-canvas").append(probe);
    probe.style.color = "var(--border-strong)";
    const own = getComputedStyle(probe).color;
    probe.style.color = "var(--accent)";
    const accent = getComputedStyle(probe).color;
    probe.remove();
    const path = document.querySelector(".react-flow__edge-path");
    return { own, accent, edge: path && getComputedStyle(path).stroke };`);
  assert.notEqual(colours.own, colours.accent);
  assert.equal(colours.edge, colours.own, `edge stroke ${JSON.stringify(colours)}`);

  await (await find(driver, ".tvo-home-btn")).click();
  await waitFor(async () => (await driver.findElements(By.css(".react-flow__pane"))).length === 0, { message: "home view" });
  await (await driver.findElements(By.css(".tvo-tab")))[1].click();
  await find(driver, ".react-flow__pane");
  await assertStartShown(driver, "import-reopened-1920-open");
}

/** The restarted app: the map reads again; zoomed in, the PNG export still holds every node. */
async function restartedChecks(app) {
  {
      const { driver } = app;
      await driver.manage().window().setRect({ width: 1920, height: 1080 });
      await waitFor(() => driver.executeScript("return !!window.__TESSIVO_TEST__ && window.__TESSIVO_TEST__.getGraphSnapshot().nodes.length > 0"), {
        timeoutMs: 10_000,
        message: "the board after the restart",
      });
      await assertAllOnScreen(driver, "restart-1920-open", 2);
      // Zoomed in on one node, the others lie off screen; the export still holds every one.
      const graph = await driver.executeScript(GRAPH_NODES);
      for (let k = 0; k < 5; k++) await (await driver.findElement(By.css('.tvo-zoom button[title="ズームイン"]'))).click();
      await sleep(600);
      const onScreen = await driver.executeScript(NODES_ON_SCREEN);
      const off = graph.find((n) => !onScreen.find((s) => s.id === n.id && s.inside && s.own));
      assert.ok(off, "a node lies off screen after zooming in");
      const img = await exportPng(driver, path.join(app.home, "map.png"));
      const x0 = Math.min(...graph.map((n) => n.x));
      const y0 = Math.min(...graph.map((n) => n.y));
      const width = Math.max(...graph.map((n) => n.x + n.w)) - x0;
      const height = Math.max(...graph.map((n) => n.y + n.h)) - y0;
      assert.ok(img.width >= width * 2 && img.height >= height * 2, `PNG ${img.width}x${img.height} for a graph of ${width}x${height}`);
      const ratio = img.width / Math.ceil(width + 144);
      const box = { x: (off.x - x0 + 72) * ratio, y: (off.y - y0 + 72) * ratio, width: off.w * ratio, height: off.h * ratio };
      assert.ok(ink(img, box) > 0.01, `the off-screen node ${off.id} is drawn in the PNG at ${JSON.stringify(box)}`);
  }
}
