// The workspace on the real binary: home view, a graph board edited by hand, tabs,
// the board's Markdown file, a restart, deletion into the trash, and no edit lost at quit.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { chooseTrayItem, closeWindow, engineSettled, sleep, startTessivo, tessivoBinary, waitFor, withSettings } from "../lib/tessivo.mjs";
import { brightness, grabWindow, ink, RENDER_ENV, screenshot } from "../lib/screens.mjs";
import { dropKeptState, keepState, restoreState } from "../lib/restart.mjs";

const artifacts = process.env.TESSIVO_E2E_ARTIFACTS || path.join(os.tmpdir(), "tessivo-e2e-artifacts");
fs.mkdirSync(artifacts, { recursive: true });


const vaultOf = (app) => path.join(app.dataDir, "vault");
const boardFiles = (app) =>
  fs.existsSync(vaultOf(app)) ? fs.readdirSync(vaultOf(app)).filter((n) => n.endsWith(".md")) : [];
const readBoard = (app, name) => fs.readFileSync(path.join(vaultOf(app), name), "utf8");
function dataBlock(text) {
  const m = text.match(/```tessivo-data\n([\s\S]*?)\n```/);
  return m ? JSON.parse(m[1]) : null;
}

async function find(driver, css, timeoutMs = 8000) {
  return waitFor(async () => (await driver.findElements(By.css(css)))[0], { timeoutMs, message: css });
}
async function nodeLabels(driver) {
  return driver.executeScript(
    "return [...document.querySelectorAll('.react-flow__node .tvo-node-label')].map((e) => e.textContent)",
  );
}

/** Adds a node with N and types its label into the editor that opens. */
async function addNode(driver, label) {
  await driver.executeScript("document.activeElement && document.activeElement.blur && document.activeElement.blur()");
  await driver.actions().sendKeys("n").perform();
  await find(driver, ".tvo-node-field");
  await waitFor(() => driver.executeScript("return document.activeElement?.classList.contains('tvo-node-field')"), {
    message: "label editor focused",
  });
  await driver.actions().sendKeys(label, Key.ENTER).perform();
  await waitFor(async () => (await nodeLabels(driver)).includes(label), { message: `node ${label}` });
}

test("a board made and edited by hand reaches its Markdown file and comes back after a restart", async () => {
  let app = await startTessivo({ env: RENDER_ENV, prepare: withSettings() });
  let keep;
  try {
    const { driver } = app;
    await driver.manage().window().setRect({ width: 1280, height: 800 });

    // First start: the home view of an empty vault, whose folder now exists.
    await find(driver, ".tvo-hero-bubble");
    assert.match(await driver.executeScript("return document.querySelector('.tvo-hero-bubble').textContent"), /何を話そうか？/);
    await waitFor(() => fs.existsSync(vaultOf(app)), { message: "vault folder" });
    await sleep(400);
    await grabWindow(driver, "home-empty");

    // A graph board from the hero's first button.
    await engineSettled(driver);
    await (await find(driver, ".tvo-hero-kind")).click();
    await find(driver, ".react-flow__pane");
    await addNode(driver, "議題の整理");
    await addNode(driver, "次のアクション");

    // Connect the first node's bottom handle to the second's top handle. Handles show only under
    // the pointer, so the pointer rests on the first node before it takes the handle, and ends at
    // the middle of the second node's top edge, where its top handle sits.
    const firstNode = await find(driver, ".react-flow__node:nth-child(1)");
    const secondNode = await find(driver, ".react-flow__node:nth-child(2)");
    await driver.actions().move({ origin: firstNode }).perform();
    const bottom = await find(driver, ".react-flow__node:nth-child(1) .react-flow__handle-bottom");
    const secondBox = await secondNode.getRect();
    await driver
      .actions()
      .move({ origin: bottom })
      .press()
      .move({ origin: secondNode, x: 0, y: 1 - Math.floor(secondBox.height / 2), duration: 300 })
      .release()
      .perform();

    const file = await waitFor(
      () => {
        const name = boardFiles(app)[0];
        if (!name) return null;
        const data = dataBlock(readBoard(app, name));
        return data && data.nodes.length === 2 && data.edges.length === 1 ? name : null;
      },
      { timeoutMs: 8000, message: "board file with two nodes and one edge" },
    );
    const text = readBoard(app, file);
    assert.match(text, /^---\ntessivo-kind: board\ntessivo-id: board-\d+-[0-9a-z]+\ntitle: ボード 1\n/);
    assert.match(text, /```mermaid\ngraph TD\n/);
    assert.match(text, /\["⬜ 議題の整理"\]/);
    assert.match(text, /\["⬜ 次のアクション"\]/);
    const data = dataBlock(text);
    assert.deepEqual(
      data.nodes.map((n) => n.data.label),
      ["議題の整理", "次のアクション"],
    );
    assert.equal(data.edges[0].source, data.nodes[0].id);
    assert.equal(data.edges[0].target, data.nodes[1].id);
    await grabWindow(driver, "graph-board");

    // A second board: two tabs; switching back shows the first board's graph.
    await (await find(driver, ".tvo-home-btn")).click();
    await (await find(driver, ".tvo-split-more")).click();
    await (await find(driver, ".tvo-kind-item")).click();
    await waitFor(async () => (await driver.findElements(By.css(".tvo-tab"))).length === 2, { message: "two tabs" });
    await waitFor(async () => (await nodeLabels(driver)).length === 0, { message: "empty second board" });
    await addNode(driver, "別の話題");
    const tabs = await driver.findElements(By.css(".tvo-tab"));
    await tabs[0].click();
    await waitFor(async () => (await nodeLabels(driver)).join() === "議題の整理,次のアクション", {
      message: "first board shown again",
    });
    await waitFor(() => boardFiles(app).length === 2, { message: "second board file" });
    const second = boardFiles(app).find((n) => n !== file);
    assert.deepEqual(
      dataBlock(readBoard(app, second)).nodes.map((n) => n.data.label),
      ["別の話題"],
    );
    // Quit first so the web view's storage (the tab record) is on disk, then keep it. WebKit writes
    // local storage on a timer, which a loaded machine can hold back well past a second.
    await sleep(3000);
    await driver.quit();
    await sleep(1500);
    keep = keepState(app);
  } finally {
    await app.stop();
  }

  // Restart: the tabs and the active board's graph are back.
  app = await startTessivo({ env: RENDER_ENV, prepare: restoreState(keep) });
  try {
    const { driver } = app;
    await waitFor(async () => (await driver.findElements(By.css(".tvo-tab"))).length === 2, {
      timeoutMs: 20000,
      message: "restored tabs",
    });
    await waitFor(async () => (await nodeLabels(driver)).join() === "議題の整理,次のアクション", {
      message: "restored graph",
    });

    // Delete a board from the vault through its card's menu on the home view: its file goes to ".trash".
    const before = boardFiles(app);
    await engineSettled(driver);
    await (await find(driver, ".tvo-home-btn")).click();
    const card = await find(driver, ".tvo-board-card");
    await (await card.findElement(By.css(".tvo-dropdown-button"))).click();
    const del = await waitFor(
      async () => {
        for (const item of await driver.findElements(By.css(".tvo-dropdown-panel [role=menuitem]")))
          if ((await item.getAttribute("textContent")).includes("削除")) return item;
        return null;
      },
      { message: "delete item" },
    );
    await del.click();
    await waitFor(() => boardFiles(app).length === before.length - 1, { message: "board file gone" });
    const trash = path.join(vaultOf(app), ".trash");
    assert.equal(fs.readdirSync(trash).filter((n) => n.endsWith(".md")).length, 1);
    await waitFor(async () => (await driver.findElements(By.css(".tvo-board-card"))).length === 1, { message: "one card left" });
    // The card's time, and the web view's own relative-time texts that the home view builds on.
    assert.match(await (await find(driver, ".tvo-card-time")).getText(), /^(たった今|\d+ 分前)$/);
    const relative = await driver.executeScript(
      'const c = new Intl.RelativeTimeFormat("ja", { numeric: "always" }), n = new Intl.RelativeTimeFormat("ja", { numeric: "auto" });' +
        ' return [c.format(-5, "minute"), c.format(-3, "hour"), n.format(-1, "day"), c.format(-2, "day")];',
    );
    assert.deepEqual(relative, ["5 分前", "3 時間前", "昨日", "2 日前"]);
    await sleep(300);
    await grabWindow(driver, "home-boards");
  } finally {
    await app.stop();
    dropKeptState(keep);
  }
});

test("the dark theme draws the home view and a graph board", async () => {
  const app = await startTessivo({ env: { ...RENDER_ENV, GTK_THEME: "Adwaita:dark" }, prepare: withSettings() });
  try {
    const { driver } = app;
    await driver.manage().window().setRect({ width: 1280, height: 800 });
    await find(driver, ".tvo-hero-bubble");
    assert.equal(await driver.executeScript("return matchMedia('(prefers-color-scheme: dark)').matches"), true);
    await sleep(400);
    await drawnDark(driver, "home-empty-dark", "body", ".tvo-hero-bubble, .tvo-hero-kind");
    await (await find(driver, ".tvo-hero-kind")).click();
    await find(driver, ".react-flow__pane");
    await addNode(driver, "論点");
    await addNode(driver, "結論");
    await sleep(500);
    await drawnDark(driver, "graph-board-dark", ".react-flow__pane", ".react-flow__node");
  } finally {
    await app.stop();
  }
});

/** Takes a screenshot named `name`: the `ground` element is drawn dark and every `marked`
 *  element on screen (the topmost at its centre) carries ink: its text and border stand out. */
async function drawnDark(driver, name, ground, marked) {
  const boxes = await driver.executeScript(
    `return [...document.querySelectorAll(arguments[0])].flatMap((e) => {
      const r = e.getBoundingClientRect();
      const hit = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
      return hit && e.contains(hit) ? [{ x: r.x, y: r.y, width: r.width, height: r.height }] : [];
    })`,
    marked,
  );
  const shot = await screenshot(driver, name);
  const groundBox = await (await find(driver, ground)).getRect();
  const b = brightness(shot, groundBox);
  assert.ok(b < 0.35, `${name}: ${ground} drawn dark, brightness ${b.toFixed(2)}`);
  assert.ok(boxes.length > 0, `${name}: ${marked} is shown`);
  for (const box of boxes) {
    const share = ink(shot, box);
    assert.ok(share > 0.02, `${name}: ${marked} at ${Math.round(box.x)},${Math.round(box.y)} drawn, ${(share * 100).toFixed(2)} % ink`);
  }
}

/** Whether this run's program still lives: a process whose environment names the run's home. */
function running(app) {
  const mark = Buffer.from(`HOME=${app.home}\0`);
  for (const pid of fs.readdirSync("/proc").filter((n) => /^\d+$/.test(n))) {
    try {
      if (fs.readlinkSync(`/proc/${pid}/exe`) !== fs.realpathSync(tessivoBinary)) continue;
      if (fs.readFileSync(`/proc/${pid}/environ`).includes(mark)) return true;
    } catch {
      // gone, or not ours
    }
  }
  return false;
}

/** Waits until this run's program has ended. */
async function ended(app) {
  await waitFor(() => !running(app), { timeoutMs: 10_000, message: "the program to end" });
}

test("an edit made just before the tray's 終了 or the window's close is in the board file", async () => {
  const id = "board-1700000000000-qqqqq";
  const text = [
    "---", "tessivo-kind: board", `tessivo-id: ${id}`, "title: 定例", "created: 2026-01-01T00:00:00.000Z",
    "updated: 2026-01-02T00:00:00.000Z", "---", "", "", "", "```tessivo-data", '{"nodes":[],"edges":[]}', "```", "",
  ].join("\n");
  const labelsOnDisk = (app) => dataBlock(readBoard(app, "定例.md")).nodes.map((n) => n.data.label);
  let app = await startTessivo({
    env: RENDER_ENV,
    prepare: (a) => {
      withSettings()(a);
      fs.mkdirSync(vaultOf(a), { recursive: true });
      fs.writeFileSync(path.join(vaultOf(a), "定例.md"), text);
    },
  });
  let keep;
  try {
    const { driver } = app;
    await find(driver, ".react-flow__pane", 20_000);
    await addNode(driver, "終了直前の論点");
    // Well inside the 800 ms the save waits for.
    await sleep(100);
    // The program may end before the call's answer is back.
    await chooseTrayItem(driver, "quit").catch(() => {});
    await ended(app);
    assert.deepEqual(labelsOnDisk(app), ["終了直前の論点"]);
    keep = keepState(app);
  } finally {
    await app.stop();
  }

  app = await startTessivo({ env: RENDER_ENV, prepare: restoreState(keep) });
  try {
    const { driver } = app;
    await waitFor(async () => (await nodeLabels(driver)).join() === "終了直前の論点", { timeoutMs: 20_000, message: "the edit after the restart" });
    await addNode(driver, "閉じる直前の論点");
    await sleep(100);
    await closeWindow(driver).catch(() => {});
    await ended(app);
    assert.deepEqual(labelsOnDisk(app), ["終了直前の論点", "閉じる直前の論点"]);
  } finally {
    await app.stop();
    dropKeptState(keep);
  }
});

test("a page that cannot answer holds the quit for about two seconds, not longer", async () => {
  const app = await startTessivo({ prepare: withSettings() });
  try {
    const { driver } = app;
    await find(driver, ".tvo-hero-bubble", 20_000);
    // The home view is drawn before the application runs; its warm-up ending shows it does.
    await find(driver, ".tvo-ai-dot:not(.loading)", 20_000);
    assert.ok(running(app), "the program runs");
    // The quit is asked for by a page that then stays busy for 8 s, far past the shell's wait.
    // The delay lets the script's own reply reach the driver before the page stops answering.
    // Once free again, the page leaves a mark: a program that waited for the page would write it.
    const delayMs = 300;
    const freeMark = path.join(app.home, "page-free-again.txt");
    await driver.executeScript(`setTimeout(() => {
      window.__TESSIVO_IPC__.invoke("plugin:automation|activate_tray_item", { id: "tessivo-tray", item: "quit" });
      const t = Date.now();
      while (Date.now() - t < 8000) {}
      window.__TESSIVO_IPC__.invoke("plugin:fs|write_text_file", { path: ${JSON.stringify(freeMark)}, data: "free" });
    }, ${delayMs});`);
    const asked = Date.now() + delayMs;
    await ended(app);
    const waited = Date.now() - asked;
    console.log(`quit ended after ${waited} ms`);
    // It gave the page its grace first, and ended while the page was still busy.
    assert.ok(waited >= 1500, `ended after ${waited} ms`);
    assert.equal(fs.existsSync(freeMark), false, "ended before the page was free again");
  } finally {
    await app.stop();
  }
});
