// What another program writes into a board file, and saves that fail, on the real binary: a line
// added to an open board's body survives a window focus, a start-up and the board's next edit
// (in the file or in a named copy, byte for byte) with a notice; a full or read-only vault shows
// a notice at once and the next change after the fault saves everything shown; a vault folder
// that cannot be listed is reported on the home view, not shown as empty.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { describe, test } from "node:test";
import { By } from "selenium-webdriver";
import { dropKeptState, keepState, restoreState } from "../lib/restart.mjs";
import { button, closeWindow, queueDialogAnswers, sleep, startTessivo, waitFor } from "../lib/tessivo.mjs";
import { addNode, drawn, fillVault as fillVaultWith, graphBoardText, nodesInFile, waitForCanvas } from "../lib/vaultBoards.mjs";

const ID = "board-1700000000000-aaaaa";
const LINE = "別のアプリで書き足した一行 ✍";

const boardText = (labels) => graphBoardText(ID, "定例", labels);

/** A vault holding the one board, opened at start-up. */
const fillVault = (vault) => fillVaultWith(vault, { "定例.md": boardText(["予算"]) }, ID);

const notices = async (driver) =>
  Promise.all((await driver.findElements(By.css(".tvo-notice"))).map((e) => e.getText().catch(() => "")));

test("a line another program adds to an open board survives a focus, a start-up and the next edit, with a notice", async () => {
  const vaultOf = (app) => path.join(app.dataDir, "vault");
  let keep = null;
  let edited;
  const first = await startTessivo({ prepare: fillVault(vaultOf) });
  const file = path.join(vaultOf(first), "定例.md");
  try {
    await waitForCanvas(first.driver, 1);
    // The start-up's own save (the nodes' measured sizes) lands first.
    await waitFor(() => fs.readFileSync(file, "utf8").includes('"measured"'), { timeoutMs: 15_000, message: "the sizes saved" });
    await sleep(1000);
    edited = Buffer.from(fs.readFileSync(file, "utf8").replace("```mermaid", `${LINE}\n\n\`\`\`mermaid`));
    fs.writeFileSync(file, edited);
    await first.driver.executeScript("window.dispatchEvent(new Event('focus'))");
    await waitFor(async () => (await notices(first.driver)).some((t) => t.includes("Tessivo の外で書かれた内容があります")), {
      timeoutMs: 5000,
      message: "a notice at focus",
    });
    await sleep(1500);
    assert.ok(fs.readFileSync(file).equals(edited), "the focus leaves the edited file as it is");
    keep = keepState(first);
  } finally {
    await first.stop();
  }

  const second = await startTessivo({ prepare: restoreState(keep) });
  try {
    const { driver } = second;
    const vault = vaultOf(second);
    // A copy being written is a hidden temporary file until it is whole.
    const trash = () => (fs.existsSync(path.join(vault, ".trash")) ? fs.readdirSync(path.join(vault, ".trash")).filter((n) => !n.startsWith(".")) : []);
    const kept = () => fs.readFileSync(path.join(vault, "定例.md")).equals(edited) || trash().some((n) => fs.readFileSync(path.join(vault, ".trash", n)).equals(edited));
    await waitForCanvas(driver, 1);
    await waitFor(async () => (await notices(driver)).some((t) => t.includes("定例.md")), { timeoutMs: 8000, message: "a notice at start-up" });
    await sleep(1500);
    assert.ok(kept(), "after the start-up the line is in the file or in a copy");

    await addNode(driver);
    const copy = await waitFor(() => trash().find((n) => fs.readFileSync(path.join(vault, ".trash", n)).equals(edited)), {
      timeoutMs: 10_000,
      message: "a byte-for-byte copy in the trash",
    });
    await waitFor(() => nodesInFile(path.join(vault, "定例.md")) === 2, { timeoutMs: 10_000, message: "the edit saved" });
    assert.ok(
      (await notices(driver)).some((t) => t.includes(copy)),
      `a notice names the copy ${copy}: ${JSON.stringify(await notices(driver))}`,
    );
  } finally {
    await second.stop();
    dropKeptState(keep);
  }
});

const asRoot = process.getuid?.() === 0;
const mount = (...args) => execFileSync("mount", args, { stdio: "pipe" });
const saveFailure = async (driver) => {
  const shown = await driver.findElements(By.css(".tvo-save-failure"));
  return shown[0] ? shown[0].getText().catch(() => "") : "";
};

/** Fills the file system of `folder` until a write fails for want of space. */
function fill(folder) {
  const fd = fs.openSync(path.join(folder, "filler.bin"), "w");
  try {
    for (;;) fs.writeSync(fd, Buffer.alloc(4096, 1));
  } catch (e) {
    if (e.code !== "ENOSPC") throw e;
  } finally {
    fs.closeSync(fd);
  }
}

/** From now on, the page notes the time its failed-save notice first shows. */
async function watchForFailureNotice(driver) {
  assert.equal(await saveFailure(driver), "", "no failed save shown before the fault");
  await driver.executeScript(`window.__e2eFailureAt = null;
    new MutationObserver((_, o) => {
      if (!document.querySelector(".tvo-save-failure")) return;
      window.__e2eFailureAt = Date.now();
      o.disconnect();
    }).observe(document.body, { childList: true, subtree: true });`);
}

/** Waits for the failed save's notice; gives its text and when the page first showed it. */
async function failedNotice(driver, pattern) {
  const text = await waitFor(async () => {
    const t = await saveFailure(driver);
    return t.includes("定例.md") && pattern.test(t) ? t : null;
  }, { timeoutMs: 10_000, message: `the failed save's notice (${pattern})` });
  return { text, at: await driver.executeScript("return window.__e2eFailureAt") };
}

/** When the next write into `folder` begins: the atomic writer's temporary file appears there. */
function nextWriteStart(folder) {
  return new Promise((resolve) => {
    const watcher = fs.watch(folder, (_event, name) => {
      if (name && name.startsWith(".定例.md.tmp-")) {
        watcher.close();
        resolve(Date.now());
      }
    });
  });
}

describe("saves that fail", { skip: asRoot ? false : "mounting a small tmpfs needs root (run as root, as CI does)" }, () => {
  test("a full and a read-only vault show a notice at once; the next change after the fault saves everything shown; a quit that cannot save asks", async () => {
    let vault = null;
    const app = await startTessivo({
      prepare: (a) => {
        vault = path.join(a.dataDir, "vault");
        fs.mkdirSync(vault, { recursive: true });
        mount("-t", "tmpfs", "-o", "size=256k", "tmpfs", vault);
        fillVault(() => vault)(a);
      },
    });
    const file = () => path.join(vault, "定例.md");
    try {
      const { driver } = app;
      await waitForCanvas(driver, 1);
      // The start-up's own save (the nodes' measured sizes) lands before the vault fills up.
      await waitFor(() => fs.readFileSync(file(), "utf8").includes('"measured"'), { timeoutMs: 15_000, message: "the sizes saved" });
      await sleep(1000);

      fill(vault);
      await watchForFailureNotice(driver);
      const writeStart = nextWriteStart(vault);
      await addNode(driver);
      const full = await failedNotice(driver, /No space left on device/);
      assert.match(full.text, /保存できませんでした/);
      const fullMs = full.at - (await writeStart);
      // Shown by the failed write itself, with no later change or retry to bring it.
      console.log(`full vault: notice ${fullMs} ms after the failed write began`);
      await drawn(driver, ".tvo-save-failure", "save-failed-notice");
      fs.rmSync(path.join(vault, "filler.bin"));
      await addNode(driver);
      await waitFor(() => nodesInFile(file()) === 3, { timeoutMs: 8000, message: "both new nodes saved once space is free" });
      await waitFor(async () => (await saveFailure(driver)) === "", { timeoutMs: 3000, message: "the notice gone after the save" });

      mount("-o", "remount,ro", vault);
      // A read-only folder takes no temporary file: timed from the edit, whose save waits 800 ms
      // for the canvas's own changes after it to settle.
      await watchForFailureNotice(driver);
      const editedAt = await addNode(driver);
      const readOnly = await failedNotice(driver, /Read-only file system/);
      console.log(`read-only vault: notice ${readOnly.at - editedAt} ms after the edit`);

      // Quitting now asks: the board goes into a folder the user chooses.
      const elsewhere = path.join(app.home, "elsewhere");
      fs.mkdirSync(elsewhere);
      await closeWindow(driver);
      const save = await button(driver, "[role=alertdialog]", "フォルダを選んで保存", 8000);
      await drawn(driver, "[role=alertdialog]", "quit-unsaved-dialog");
      await queueDialogAnswers(driver, [elsewhere]);
      await save.click();
      await waitFor(() => fs.existsSync(path.join(elsewhere, "定例.md")), { timeoutMs: 8000, message: "the board saved into the chosen folder" });
      assert.equal(nodesInFile(path.join(elsewhere, "定例.md")), 4, "everything shown is in the chosen folder");
    } finally {
      await app.stop().catch(() => {});
      if (vault) execFileSync("umount", ["-l", vault], { stdio: "ignore" });
    }
  });
});

test("a vault folder that cannot be listed is reported on the home view with a folder choice, and nothing is written elsewhere", async () => {
  const outside = fs.mkdtempSync("/var/tmp/tessivo-outside-");
  try {
    for (const [name, place] of [
      ["a file", (vault) => fs.writeFileSync(vault, "not a folder")],
      ["a link outside the home folder", (vault) => fs.symlinkSync(outside, vault)],
    ]) {
      const app = await startTessivo({
        prepare: (a) => {
          fs.mkdirSync(a.dataDir, { recursive: true });
          fs.writeFileSync(path.join(a.dataDir, "tessivo.json"), JSON.stringify({ tessivo_onboarding_done: true }));
          place(path.join(a.dataDir, "vault"));
        },
      });
      try {
        const { driver } = app;
        const panel = await waitFor(async () => (await driver.findElements(By.css(".tvo-vault-failure")))[0], {
          timeoutMs: 15_000,
          message: `the failure on the home view (${name})`,
        });
        const said = await waitFor(async () => {
          const t = await driver.executeScript("return document.querySelector('.tvo-vault-failure')?.textContent ?? ''");
          return /保存先フォルダを開けません[\s\S]*(Not a directory|forbidden|outside)/.test(t) ? t : null;
        }, { timeoutMs: 5000, message: `the error on the home view (${name})` });
        assert.match(said, /フォルダを選択/);
        assert.ok((await panel.getRect()).width > 200, "the panel is laid out");
        await drawn(driver, ".tvo-vault-failure", `vault-unlistable-${name.split(" ")[1]}`);
        assert.equal((await driver.findElements(By.css(".tvo-board-grid, .tvo-board-list"))).length, 0, "no board list");
        const chosen = path.join(app.home, "notes");
        fs.mkdirSync(chosen);
        fs.writeFileSync(path.join(chosen, "定例.md"), boardText(["予算"]));
        await queueDialogAnswers(driver, [chosen]);
        await (await button(driver, ".tvo-vault-failure", "フォルダを選択")).click();
        await waitFor(async () => (await driver.findElements(By.css(".tvo-vault-failure"))).length === 0, { timeoutMs: 8000, message: "the chosen folder opened" });
        await waitFor(async () => (await driver.getPageSource()).includes("定例"), { timeoutMs: 8000, message: "its board listed" });
        assert.deepEqual(fs.readdirSync(outside), [], "nothing written through the link");
      } finally {
        await app.stop().catch(() => {});
      }
    }
  } finally {
    fs.rmSync(outside, { recursive: true, force: true });
  }
});
