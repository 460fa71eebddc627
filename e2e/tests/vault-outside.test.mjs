// A vault that other programs change under an open board, on the real binary: the vault folder
// renamed away for 10 s while a node is added (the tab stays, no board is lost, the node lands
// when the folder is back); the open board's file deleted (the board stays with a notice, and is
// written again on request); the file renamed (Tessivo follows the new name); and a board that
// keeps changing every 100 ms, whose file is still written every few seconds.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { By } from "selenium-webdriver";
import { button, sleep, startTessivo, waitFor } from "../lib/tessivo.mjs";
import { addNode, drawn, fillVault, graphBoardText, nodeCount, nodesInFile, waitForCanvas } from "../lib/vaultBoards.mjs";

const ID = "board-1700000000000-aaaaa";
const OTHER = "board-1700000000001-bbbbb";
const vaultOf = (app) => path.join(app.dataDir, "vault");
const twoBoards = fillVault(
  vaultOf,
  { "定例.md": graphBoardText(ID, "定例", ["予算"]), "予定.md": graphBoardText(OTHER, "予定", ["日程"]) },
  ID,
);

const noticeText = async (driver, css) => {
  const shown = await driver.findElements(By.css(css));
  return shown[0] ? shown[0].getText().catch(() => "") : "";
};
const focus = (driver) => driver.executeScript("window.dispatchEvent(new Event('focus'))");
const tabs = async (driver) => (await driver.findElements(By.css(".tvo-tab"))).length;
/** The vault's files that carry `id`. */
const filesHolding = (vault, id) => fs.readdirSync(vault).filter((n) => n.endsWith(".md") && fs.readFileSync(path.join(vault, n), "utf8").includes(`tessivo-id: ${id}\n`));

async function startWithBoard() {
  const app = await startTessivo({ prepare: twoBoards });
  const file = path.join(vaultOf(app), "定例.md");
  await waitForCanvas(app.driver, 1);
  // The start-up's own save (the nodes' measured sizes) lands first.
  await waitFor(() => fs.readFileSync(file, "utf8").includes('"measured"'), { timeoutMs: 15_000, message: "the sizes saved" });
  await sleep(1000);
  return { app, file, vault: vaultOf(app) };
}

test("the vault folder renamed away for 10 s while a node is added: the tab stays, no board is lost, the node lands when it is back", async () => {
  const { app, file, vault } = await startWithBoard();
  try {
    const { driver } = app;
    fs.renameSync(vault, `${vault}-away`);
    await focus(driver);
    const awayAt = Date.now();
    await addNode(driver);
    const said = await waitFor(async () => {
      const t = await noticeText(driver, ".tvo-save-failure");
      return t.includes("見つかりません") ? t : null;
    }, { timeoutMs: 10_000, message: "the notice that the folder is away" });
    assert.match(said, /自動で保存します/);
    await drawn(driver, ".tvo-save-failure", "vault-away-notice");
    // Another focus while it is away: nothing is taken for gone.
    await focus(driver);
    await sleep(Math.max(0, awayAt + 10_000 - Date.now()));
    assert.equal(await tabs(driver), 1, "the tab is still open");
    assert.equal(await nodeCount(driver), 2, "the board still shows both nodes");
    assert.ok(!fs.existsSync(vault), "nothing made a new vault folder meanwhile");

    fs.renameSync(`${vault}-away`, vault);
    // No focus and no change: the retry lands the node.
    await waitFor(() => nodesInFile(file) === 2, { timeoutMs: 15_000, message: "the node in the file once the folder is back" });
    await waitFor(async () => (await noticeText(driver, ".tvo-save-failure")) === "", { timeoutMs: 5000, message: "the notice gone" });
    assert.deepEqual(fs.readdirSync(vault).filter((n) => n.endsWith(".md")).sort(), ["予定.md", "定例.md"]);
    await (await driver.findElement(By.css(".tvo-home-btn"))).click();
    await waitFor(async () => {
      const page = await driver.getPageSource();
      return page.includes("予定") && page.includes("定例");
    }, { timeoutMs: 8000, message: "both boards on the home view" });
  } finally {
    await app.stop().catch(() => {});
  }
});

test("the open board's file deleted outside: at focus the board stays with a notice, and writing it again restores the file", async () => {
  const { app, file, vault } = await startWithBoard();
  try {
    const { driver } = app;
    await addNode(driver);
    await waitFor(() => nodesInFile(file) === 2, { timeoutMs: 10_000, message: "the node saved" });
    fs.rmSync(file);
    await focus(driver);
    const said = await waitFor(async () => {
      const t = await noticeText(driver, ".tvo-file-gone");
      return t.includes("削除されました") ? t : null;
    }, { timeoutMs: 8000, message: "the notice of the deleted file" });
    assert.match(said, /定例\.md/);
    await drawn(driver, ".tvo-file-gone", "file-deleted-outside-notice");
    await sleep(1500);
    assert.equal(await tabs(driver), 1, "the tab is still open");
    assert.equal(await nodeCount(driver), 2, "the board keeps its state");
    assert.ok(!fs.existsSync(file), "nothing wrote the file back by itself");

    await (await button(driver, ".tvo-file-gone", "もう一度保存")).click();
    await waitFor(() => fs.existsSync(file) && nodesInFile(file) === 2, { timeoutMs: 8000, message: "the file written again" });
    await waitFor(async () => (await driver.findElements(By.css(".tvo-file-gone"))).length === 0, { timeoutMs: 3000, message: "the notice gone" });
    assert.deepEqual(filesHolding(vault, ID), ["定例.md"]);
  } finally {
    await app.stop().catch(() => {});
  }
});

test("the open board's file renamed outside, then an edit: one file holds the board, under its new name", async () => {
  const { app, file, vault } = await startWithBoard();
  try {
    const { driver } = app;
    const renamed = path.join(vault, "2026-12 定例メモ.md");
    fs.renameSync(file, renamed);
    await focus(driver);
    await sleep(1000);
    await addNode(driver);
    await waitFor(() => nodesInFile(renamed) === 2, { timeoutMs: 10_000, message: "the edit in the renamed file" });
    await focus(driver);
    await sleep(2000);
    assert.deepEqual(filesHolding(vault, ID), ["2026-12 定例メモ.md"]);
    assert.equal(await driver.findElements(By.css(".tvo-file-gone")).then((l) => l.length), 0, "no deleted-file notice");
  } finally {
    await app.stop().catch(() => {});
  }
});

test("minutes typed every 100 ms for 30 s: the board file is written at least 5 times meanwhile", { timeout: 120_000 }, async () => {
  const app = await startTessivo({ prepare: fillVault(vaultOf, {}, "") });
  try {
    const { driver } = app;
    const vault = vaultOf(app);
    const kinds = await waitFor(async () => {
      const list = await driver.findElements(By.css(".tvo-hero-kind"));
      return list.length >= 2 ? list : null;
    }, { timeoutMs: 15_000, message: "home view" });
    for (const k of kinds) if ((await k.getAttribute("textContent")).includes("議事録")) await k.click();
    const editor = await waitFor(async () => (await driver.findElements(By.css(".tvo-minutes .cm-content")))[0], { timeoutMs: 10_000, message: "minutes editor" });
    await editor.click();
    await waitFor(() => fs.readdirSync(vault).some((n) => n.endsWith(".md")), { timeoutMs: 10_000, message: "the new board's first write" });
    await sleep(1500);

    // Each write goes through a temporary file beside the board file.
    const temporaries = new Set();
    const watcher = fs.watch(vault, (_event, name) => {
      if (name && /^\..*\.md\.tmp-/.test(name)) temporaries.add(name);
    });
    // Typed by the page itself every 100 ms, so the pace does not depend on the test's round trips.
    await driver.executeScript(`
      window.__typed = 0;
      window.__typing = setInterval(() => {
        document.execCommand("insertText", false, "あ");
        window.__typed++;
      }, 100);`);
    await sleep(30_000);
    const typed = await driver.executeScript("clearInterval(window.__typing); return window.__typed");
    watcher.close();
    const writes = temporaries.size;
    console.log(`typed ${typed} characters in 30 s; ${writes} writes of the board file meanwhile`);
    assert.ok(typed > 100, `the page typed (${typed})`);
    assert.ok(writes >= 5, `at least 5 writes while typing (${writes})`);
    const name = fs.readdirSync(vault).find((n) => n.endsWith(".md"));
    await waitFor(() => (fs.readFileSync(path.join(vault, name), "utf8").match(/あ/g) ?? []).length >= typed, {
      timeoutMs: 5000,
      message: "everything typed in the file after the last change",
    });
  } finally {
    await app.stop().catch(() => {});
  }
});
