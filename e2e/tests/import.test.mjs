// The text import on the real binary: a meeting log chosen through the open dialog becomes a
// rule-based graph on the board, and the board's Markdown file holds its nodes and log.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { By } from "selenium-webdriver";
import { ink, screenshot } from "../lib/screens.mjs";
import { queueDialogAnswers, sleep, startTessivo, waitFor, withSettings } from "../lib/tessivo.mjs";

const LOG = [
  "# 料金プランの打ち合わせ",
  "そもそも今日のゴールは新料金プランの方針決めです",
  "",
  "料金は月額制と年額制の二つを用意したい",
  "あるいは従量課金という選択肢もある",
  "しかし従量課金は請求が複雑になる懸念があります",
  "つまり月額制と年額制で進めましょう",
].join("\n");

const vaultOf = (app) => path.join(app.dataDir, "vault");
const boardFiles = (app) =>
  fs.existsSync(vaultOf(app)) ? fs.readdirSync(vaultOf(app)).filter((n) => n.endsWith(".md")) : [];
function dataBlock(text) {
  const m = text.match(/```tessivo-data\n([\s\S]*?)\n```/);
  return m ? JSON.parse(m[1]) : null;
}
async function find(driver, css, timeoutMs = 8000) {
  return waitFor(async () => (await driver.findElements(By.css(css)))[0], { timeoutMs, message: css });
}

/** A new graph board whose log panel's import was pressed with `name` (holding `text`) chosen in the dialog. */
async function startAndImport(name, text) {
  const app = await startTessivo({
    prepare: async (a) => {
      fs.mkdirSync(a.home, { recursive: true });
      fs.writeFileSync(path.join(a.home, name), text);
      withSettings()(a);
    },
  });
  try {
    const { driver } = app;
    await driver.manage().window().setRect({ width: 1280, height: 800 });
    await (await find(driver, ".tvo-hero-kind")).click();
    await find(driver, ".react-flow__pane");
    await queueDialogAnswers(driver, [path.join(app.home, name)]);
    await (await find(driver, 'button[title="テキストファイルを読み込んでグラフ化"]')).click();
    return app;
  } catch (e) {
    await stopAndClean(app);
    throw e;
  }
}

test("a text file imported from the log panel becomes the board's graph and file", async () => {
  const app = await startAndImport("meeting.txt", LOG);
  try {
    const { driver } = app;
    const message = await find(driver, "#tvo-confirm-message");
    assert.equal(await message.getAttribute("textContent"), "5行のログを読み込んでグラフ化します。\n現在のボードは消去されます。");
    await (await find(driver, ".tvo-confirm-actions .tvo-pill-primary")).click();

    await waitFor(async () => (await driver.findElements(By.css(".tvo-logs-entry"))).length === 5, {
      message: "five log entries",
    });
    const data = await waitFor(
      () => {
        const name = boardFiles(app)[0];
        const block = name && dataBlock(fs.readFileSync(path.join(vaultOf(app), name), "utf8"));
        return block && block.nodes.length === 5 ? block : null;
      },
      { timeoutMs: 8000, message: "board file with the imported nodes" },
    );
    const byId = Object.fromEntries(data.nodes.map((n) => [n.id, n.data]));
    assert.deepEqual(
      ["imp-node-1", "imp-node-2", "imp-node-3", "imp-node-4", "imp-node-5"].map((id) => [byId[id].logId, byId[id].trigger]),
      [
        ["imp-1", "anchor"],
        ["imp-2", null],
        ["imp-3", "branch"],
        ["imp-4", "contrast"],
        ["imp-5", "summary"],
      ],
    );
    assert.equal(byId["imp-node-3"].label, "あるいは従量課金という選択肢もある");
    assert.deepEqual(data.edges.map((e) => e.id).sort(), [
      "e-imp-node-1-imp-node-2",
      "e-imp-node-1-imp-node-3",
      "e-imp-node-1-imp-node-4",
      "e-imp-node-1-imp-node-5",
    ]);
    assert.deepEqual(
      data.entries.map((e) => [e.id, e.nodeIds]),
      [1, 2, 3, 4, 5].map((k) => [`imp-${k}`, [`imp-node-${k}`]]),
    );
  } finally {
    await stopAndClean(app);
  }
});

test("a long log draws only the entries and nodes near the view", async () => {
  const lines = Array.from({ length: 3_000 }, (_, k) => `${LOG.split("\n")[1 + (k % 6)] || "議題の確認"} ${k + 1}`);
  const app = await startAndImport("long.txt", lines.join("\n"));
  try {
    const { driver } = app;
    await (await find(driver, ".tvo-confirm-actions .tvo-pill-primary")).click();

    // The list follows its end: the last line is drawn, and only a screenful or so around it.
    await find(driver, '.tvo-logs-entry[data-entry-id="imp-3000"]', 30_000);
    const count = () =>
      driver.executeScript(`return {
      rows: document.querySelectorAll(".tvo-logs-entry").length,
      nodes: document.querySelectorAll(".react-flow__node").length,
      edges: document.querySelectorAll(".react-flow__edge path").length,
      spacer: document.querySelector(".tvo-logs-spacer")?.getBoundingClientRect().height ?? 0,
      scroll: document.querySelector(".tvo-logs-list").scrollHeight }`);
    // The edges follow once the nodes in view are measured, later on a loaded machine.
    await sleep(1500);
    let counts;
    await waitFor(async () => (counts = await count()).edges > 0, { timeoutMs: 15_000, message: "edges drawn" }).catch(() => {});
    assert.ok(counts.rows > 5 && counts.rows < 120, `log rows drawn: ${counts.rows}`);
    assert.ok(counts.nodes > 0 && counts.nodes < 400, `nodes drawn: ${counts.nodes}`);
    assert.ok(counts.edges > 0, `edges drawn between the nodes in view: ${counts.edges}`);
    assert.ok(counts.spacer > 10_000 && counts.scroll > 3_000 * 30, `the list keeps the height of all entries: ${JSON.stringify(counts)}`);

    const list = await (await driver.findElement(By.css(".tvo-logs-list"))).getRect();
    let shot;
    const listInk = async () => ink((shot = await screenshot(driver, "import-long-log")), list);
    const shown = await waitFor(async () => (await listInk()) > 0.004, { timeoutMs: 10_000, message: "log ink" }).catch(() => false);
    if (!shown) console.log(`# the log list drew nothing: ${JSON.stringify(await driver.executeScript(LOG_STATE))}`);
    assert.ok(shown, "the log list shows its entries");
    const pane = await (await driver.findElement(By.css(".react-flow__pane"))).getRect();
    assert.ok(ink(shot, pane) > 0.004, "the canvas shows nodes");
  } finally {
    await stopAndClean(app);
  }
});

// Where the list stands and what its drawn rows look like, for a failure's report.
const LOG_STATE = `
  const list = document.querySelector(".tvo-logs-list");
  const box = list.getBoundingClientRect();
  const rows = [...list.querySelectorAll(".tvo-logs-entry")];
  const row = (el) => el && { id: el.dataset.entryId, top: Math.round(el.getBoundingClientRect().top - box.top),
    opacity: getComputedStyle(el).opacity, animations: el.getAnimations().map((a) => a.playState + "@" + a.currentTime) };
  const inView = rows.filter((el) => { const r = el.getBoundingClientRect(); return r.bottom > box.top && r.top < box.bottom; });
  return { scrollTop: list.scrollTop, scrollHeight: list.scrollHeight, clientHeight: list.clientHeight, rows: rows.length,
    inView: inView.length, first: row(rows[0]), last: row(rows[rows.length - 1]), seen: row(inView[0]),
    pending: document.getAnimations().filter((a) => a.pending).length, visibility: document.visibilityState };`;

/** WebKit helpers may still write their shader cache after the program quits; clean up after them. */
async function stopAndClean(app) {
  try {
    await app.stop();
  } catch (e) {
    if (e?.code !== "ENOTEMPTY") throw e;
    await sleep(2000);
    fs.rmSync(app.dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}
