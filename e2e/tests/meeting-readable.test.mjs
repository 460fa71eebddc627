// The meeting map read at a glance, on the real binary with the log panel open: after a replayed
// four-topic meeting (with the fake engine and with the rules alone), after a resize, reopening
// the board and a restart, the nodes the view frames are drawn with labels of 10 px or more and
// lie wholly in the uncovered canvas; replayed at real pace, the newest node and its topic stay
// so every 10 s; facts the engine returns stay nodes of their own; every node lies inside its
// topic's frame; the PNG export draws the nodes cleanly, without handles. The file runs in a
// network namespace of its own, where the fake engine owns the engine's port.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { describe, test } from "node:test";
import { By } from "selenium-webdriver";
import { RENDER_ENV, screenshot } from "../lib/screens.mjs";
import { evalAsync, sleep, startTessivo, waitFor, withSettings } from "../lib/tessivo.mjs";
import { dropKeptState, keepState, restoreState } from "../lib/restart.mjs";
import { GRAPH_NODES, MAP_VIEW, exportPng, find, framedNodes, openNewBoard, readableMap, reopenFromHome, replyByBatch, waitAnalysis } from "../lib/mapView.mjs";
import { insideOwnNetwork, testInOwnNetwork } from "../lib/netns.mjs";
import { startFakeOllama } from "../lib/fakeOllama.mjs";

// Four topics, 20 utterances, about 3 s apart when replayed at real pace.
const TEXTS = [
  "では今日の議題、来月のリリース日程について話しましょう",
  "リリース日程は五月の第二週で確定したいです",
  "ただしテスト工程がまだ足りていません",
  "品質の確認に一週間は必要だと思います",
  "担当は開発チームのリーダーにお願いします",
  "次に広告の予算について確認します",
  "広告宣伝の予算は前年と同じ水準で考えています",
  "広告宣伝費は千二百万円を見込んでいます",
  "代理店の選定も来週までに進めます",
  "広告の効果測定は四半期ごとに行います",
  "ところで採用の進み具合はどうですか",
  "下期のエンジニア採用計画を立てています",
  "エンジニアは五名の採用を目指します",
  "面接の日程調整を今月中に進めています",
  "採用の基準は前回と同じにします",
  "それから新人の研修について話します",
  "研修の資料は人事部が作成します",
  "講師の手配は外部に依頼する予定です",
  "研修会場の予約も早めに済ませます",
  "研修の初日は四月の第一週です",
];
const meeting = (stepMs) => TEXTS.map((text, i) => ({ t0Ms: i * stepMs, text }));

// The engine's answers by what the batch holds. 広告宣伝費1,200万円 lands beside 広告宣伝予算 and
// エンジニア5名採用 beside 下期エンジニア採用計画; 広告宣伝予算。 is the same label again.
const REPLIES = [
  [/リリース日程/, [
    { label: "リリース日程の確定", position: "1", trigger: "anchor", emoji: "📅" },
    { label: "五月第二週で確定", position: "1-1" },
    { label: "テスト工程の不足", position: "1-2", trigger: "contrast" },
    { label: "品質確認に一週間", position: "1-2-1" },
  ]],
  [/広告/, [
    { label: "広告宣伝予算", position: "2", trigger: "anchor" },
    { label: "広告宣伝費1,200万円", position: "2-1" },
    { label: "広告宣伝予算。", position: "2" },
    { label: "代理店の選定", position: "2-2" },
  ]],
  [/採用/, [
    { label: "下期エンジニア採用計画", position: "3", trigger: "anchor" },
    { label: "エンジニア5名採用", position: "3-1" },
    { label: "面接日程の調整", position: "3-2" },
  ]],
  [/研修/, [
    { label: "新人研修の計画", position: "4", trigger: "anchor" },
    { label: "研修資料の作成", position: "4-1" },
    { label: "講師の手配", position: "4-2" },
    { label: "研修会場の予約", position: "4-3", trigger: "summary" },
  ]],
];
const FACTS = ["広告宣伝予算", "広告宣伝費1,200万円", "下期エンジニア採用計画", "エンジニア5名採用"];

/** The log's newest entry: its centre inside the list's view, and the entry on top there. */
const NEWEST_LOG_ENTRY = `
  const list = document.querySelector(".tvo-logs-list");
  const rows = list ? list.querySelectorAll(".tvo-logs-entry") : [];
  const last = rows[rows.length - 1];
  if (!last) return { shown: false, rows: 0 };
  const box = list.getBoundingClientRect();
  const r = last.getBoundingClientRect();
  const x = r.left + r.width / 2, y = r.top + r.height / 2;
  const hit = document.elementFromPoint(x, y);
  return { shown: y > box.top && y < box.bottom && !!hit && last.contains(hit), rows: rows.length, id: last.dataset.entryId,
    scrollTop: list.scrollTop, scrollHeight: list.scrollHeight, clientHeight: list.clientHeight };`;

async function openBoard(settings) {
  const app = await startTessivo({ dev: true, env: RENDER_ENV, prepare: withSettings(settings) });
  const { driver } = app;
  await openNewBoard(driver);
  if ((await driver.findElements(By.css(".tvo-sidebar"))).length === 0) await (await find(driver, ".tvo-log-pill")).click();
  await find(driver, ".tvo-sidebar");
  await driver.manage().setTimeouts({ script: 120_000 });
  return app;
}

const replayAtOnce = async (driver) => {
  const run = await evalAsync(driver, `async () => { await window.__TESSIVO_TEST__.replaySegments(${JSON.stringify(meeting(400))}, { realtime: false }); }`);
  assert.equal(run.ok, true, run.error);
  await waitAnalysis(driver);
};

/** No node's box crosses the border of its topic's frame, and no two frames meet. */
function assertFramesHold(view) {
  const frames = new Map(view.frames.map((f) => [f.topic, f]));
  let held = 0;
  for (const n of view.nodes) {
    const f = frames.get(n.topic);
    if (!f) continue;
    const b = n.box;
    assert.ok(b.x >= f.x - 0.5 && b.y >= f.y - 0.5 && b.x + b.w <= f.x + f.w + 0.5 && b.y + b.h <= f.y + f.h + 0.5, `node ${n.text} ${JSON.stringify(b)} crosses its frame ${JSON.stringify(f)}`);
    held++;
  }
  assert.ok(held >= 10, `${held} nodes in frames`);
  const list = view.frames;
  for (let i = 0; i < list.length; i++)
    for (const b of list.slice(i + 1)) {
      const a = list[i];
      assert.ok(a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y, `frames meet: ${JSON.stringify([a, b])}`);
    }
}

/** Selects a node, exports the PNG and checks the pixels beside three nodes and round the selected one. */
async function assertCleanExport(app) {
  const { driver } = app;
  const view = await driver.executeScript(MAP_VIEW);
  const picked = view.nodes.filter((n) => n.whole && n.own && !n.id.startsWith("super-")).slice(0, 3);
  assert.equal(picked.length, 3, "three nodes in view to check");
  await driver.actions().move({ x: Math.round(picked[0].box.x + picked[0].box.w / 2), y: Math.round(picked[0].box.y + picked[0].box.h / 2) }).click().perform();
  await waitFor(() => driver.executeScript(`return !!document.querySelector('.react-flow__node[data-id="${picked[0].id}"].selected')`), { message: "node selected" });
  await waitFor(async () => (await driver.findElements(By.css(".react-flow__resize-control"))).length > 0, { message: "resize handles on screen" });
  const graph = await driver.executeScript(GRAPH_NODES);
  const png = path.join(app.home, "map.png");
  const img = await exportPng(driver, png);
  fs.copyFileSync(png, path.join(path.dirname((await screenshot(driver, "meeting-readable-export-window")).file), "meeting-readable-export.png"));
  const x0 = Math.min(...graph.map((n) => n.x));
  const y0 = Math.min(...graph.map((n) => n.y));
  const width = Math.max(...graph.map((n) => n.x + n.w)) - x0;
  const ratio = img.width / Math.ceil(width + 144);
  assert.ok(ratio >= 1.99, `pixel ratio ${ratio}`);
  const px = (x, y) => {
    const o = (Math.round(y) * img.width + Math.round(x)) * 4;
    return [img.rgba[o], img.rgba[o + 1], img.rgba[o + 2]];
  };
  const bg = px(4, 4);
  const differs = (c) => Math.max(...c.map((v, k) => Math.abs(v - bg[k]))) > 24;
  const strayIn = (gx, gy, w, h) => {
    const out = [];
    for (let y = gy; y < gy + h; y += 0.5)
      for (let x = gx; x < gx + w; x += 0.5) {
        const c = px((x - x0 + 72) * ratio, (y - y0 + 72) * ratio);
        if (differs(c)) out.push({ x, y, c });
      }
    return out;
  };
  for (const p of picked) {
    const n = graph.find((g) => g.id === p.id);
    // A strip 6 px wide starting 4 px right of the box, over its middle half.
    const stray = strayIn(n.x + n.w + 4, n.y + n.h / 4, 6, n.h / 2);
    assert.deepEqual(stray.slice(0, 3), [], `beside ${p.text}: ${stray.length} pixels are not the background ${bg}`);
  }
  // The resize grips stand on the selected node's corners, half outside its box.
  const s = graph.find((g) => g.id === picked[0].id);
  for (const [cx, cy] of [[s.x + s.w, s.y + s.h], [s.x + s.w, s.y], [s.x, s.y + s.h]]) {
    const stray = strayIn(cx + 2, cy + (cy === s.y ? -4 : 2), 2.5, 2.5);
    assert.deepEqual(stray.slice(0, 3), [], `a grip at the corner ${cx},${cy} of the selected node`);
  }
}

// The fake engine takes the engine's port: the file runs again in a network of its own.
testInOwnNetwork(import.meta.url, "the meeting map read at a glance, in a network of its own", { timeout: 900_000 });

describe("the meeting map read at a glance", { skip: !insideOwnNetwork }, () => {
  test("with the fake engine: readable after the replay, a resize, reopening and a restart; facts kept; frames hold their nodes; a clean export", async () => {
    const ollama = await startFakeOllama(replyByBatch(REPLIES));
    let app = null;
    let keep = null;
    try {
      app = await openBoard({});
      const { driver } = app;
      await replayAtOnce(driver);
      const labels = await driver.executeScript("return window.__TESSIVO_TEST__.getGraphSnapshot().nodes.filter((n) => !n.data.isLive).map((n) => n.data.label)");
      for (const f of FACTS) assert.ok(labels.includes(f), `${f} is a node: ${labels}`);
      assert.equal(labels.filter((l) => l.startsWith("広告宣伝予算")).length, 1, `the same label again is no second node: ${labels}`);
      const at1280 = await readableMap(driver, "replay-1280");
      assertFramesHold(at1280);
      // The duplicate merge 7 s after the last batch leaves the facts be.
      await sleep(8500);
      const after = await driver.executeScript("return window.__TESSIVO_TEST__.getGraphSnapshot().nodes.map((n) => n.data.label)");
      for (const f of FACTS) assert.ok(after.includes(f), `${f} is still a node after the merge: ${after}`);
      assertFramesHold(await readableMap(driver, "replay-settled-1280"));

      // Follow mode is on: a larger window places the view again.
      await driver.manage().window().setRect({ width: 1920, height: 1080 });
      const at1920 = await readableMap(driver, "resized-1920");
      assert.notEqual(at1920.transform, at1280.transform, "the view was placed again");

      await assertCleanExport(app);
      await driver.manage().window().setRect({ width: 1280, height: 800 });
      await readableMap(driver, "resized-back-1280");

      // Reopened from the home view and after a restart.
      await reopenFromHome(driver);
      await readableMap(driver, "reopened-1280");
      await sleep(1500);
      keep = keepState(app);
      await app.stop();
      app = null;
      app = await startTessivo({ dev: true, env: RENDER_ENV, prepare: restoreState(keep) });
      await app.driver.manage().window().setRect({ width: 1920, height: 1080 });
      await waitFor(() => app.driver.executeScript("return !!window.__TESSIVO_TEST__ && window.__TESSIVO_TEST__.getGraphSnapshot().nodes.length > 0"), {
        timeoutMs: 10_000,
        message: "the board after the restart",
      });
      await readableMap(app.driver, "restarted-1920");

      // A pan of the user's own (the middle button) ends follow mode; a resize then leaves the view where the user put it.
      const d = app.driver;
      const pane = await d.findElement(By.css(".react-flow__pane"));
      await d.actions().move({ origin: pane, x: 200, y: 0 }).press(1).move({ origin: pane, x: 260, y: 80, duration: 300 }).release(1).perform();
      await find(d, 'button[title="フォローモードに戻す"]');
      const transform = () => d.executeScript("return document.querySelector('.react-flow__viewport').style.transform");
      const panned = await transform();
      const width = () => d.executeScript("return document.querySelector('.tvo-canvas').clientWidth");
      const wide = await width();
      await d.manage().window().setRect({ width: 1280, height: 800 });
      await waitFor(async () => (await width()) < wide, { message: "the canvas takes the smaller window" });
      // A placement after a resize runs on the next frame: two frames later it would have moved.
      await d.executeAsyncScript("const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done()))");
      await screenshot(d, "meeting-readable-panned-resized-1280");
      assert.equal(await transform(), panned, "the user's view is kept through a resize");
    } finally {
      if (app) await app.stop();
      dropKeptState(keep);
      await ollama.close();
    }
  });

  test("with the rules alone: readable after the replay at both sizes, the log showing its newest entry", async () => {
    const app = await openBoard({ tessivo_ai_enabled: false });
    try {
      const { driver } = app;
      await replayAtOnce(driver);
      assertFramesHold(await readableMap(driver, "rules-1280"));
      // Statements came several to a frame: the log still followed its end.
      let log;
      await waitFor(async () => (log = await driver.executeScript(NEWEST_LOG_ENTRY)).shown && log.rows === TEXTS.length, {
        timeoutMs: 10_000,
        message: "the newest log entry in view",
      }).catch(() => {});
      assert.ok(log.shown && log.rows === TEXTS.length, `the log shows its newest entry: ${JSON.stringify(log)}`);
      await driver.manage().window().setRect({ width: 1920, height: 1080 });
      await readableMap(driver, "rules-1920");
    } finally {
      await app.stop();
    }
  });

  test("at real pace the newest node and its topic stay readable in view every 10 s", async () => {
    const ollama = await startFakeOllama(replyByBatch(REPLIES));
    const app = await openBoard({});
    try {
      const { driver } = app;
      // Started, not awaited: the checks below talk to the page while it runs.
      await driver.executeScript(
        `window.__replayDone = null; window.__TESSIVO_TEST__.replaySegments(${JSON.stringify(meeting(3000))}, { realtime: true }).then(() => { window.__replayDone = "ok"; }, (e) => { window.__replayDone = String(e); });`,
      );
      const began = Date.now();
      let checks = 0;
      for (let k = 1; Date.now() - began < TEXTS.length * 3000; k++) {
        await sleep(Math.max(0, began + k * 10_000 - Date.now()));
        // The latest topic's nodes (its supernode once it has collapsed); a batch that just landed
        // is framed by a move of 300 ms, which the check waits out.
        let view = await driver.executeScript(MAP_VIEW);
        if (view.nodes.length === 0) continue;
        let mates = [];
        const readable = () => mates.every((n) => n.whole && n.own && n.px >= 10);
        await waitFor(
          async () => {
            view = await driver.executeScript(MAP_VIEW);
            mates = framedNodes(view);
            return readable();
          },
          { timeoutMs: 1500, message: "" },
        ).catch(() => null);
        await screenshot(driver, `meeting-readable-pace-${k * 10}s`);
        for (const n of mates) assert.ok(n.whole && n.own && n.px >= 10, `${k * 10} s: ${n.text} of the latest topic at ${n.px} px, ${JSON.stringify(n)}`);
        checks++;
      }
      assert.equal(await waitFor(() => driver.executeScript("return window.__replayDone"), { timeoutMs: 15_000, message: "replay end" }), "ok");
      assert.ok(checks >= 4, `${checks} checks with nodes`);
      await waitAnalysis(driver);
      await readableMap(driver, "pace-end", { fewest: 1 });
    } finally {
      await app.stop();
      await ollama.close();
    }
  });
});
