// The vault at start-up on the real binary: migrations, legacy names, the trash purge, and a
// board whose data block cannot be read and whose bytes are not UTF-8, which is copied byte for
// byte into the trash before it is written.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { By } from "selenium-webdriver";
import { sleep, startTessivo, waitFor } from "../lib/tessivo.mjs";
import { boardFrontMatter } from "../lib/vaultBoards.mjs";

const BROKEN_ID = "board-1700000000000-aaaaa";
const LEGACY_ID = "board-1700000000001-bbbbb";

function boardText(id, title, data = "{}", body = "") {
  return [
    ...boardFrontMatter(id, title),
    "",
    body,
    "",
    "```tessivo-data",
    data,
    "```",
    "",
  ].join("\n");
}

function trashStamp(ms) {
  return new Date(ms).toISOString().replace(/[:.]/g, "-");
}

test("start-up migrates, renames, purges, and never loses a board file it cannot read", async () => {
  // A cut data block and a body line saved in Shift_JIS ("あい"), which no text copy keeps.
  const [head, tail] = boardText(BROKEN_ID, "壊れたボード", '{"nodes": [', "## 手書きのメモ\n\n- 消えてはいけない\n- @").split("@");
  const broken = Buffer.concat([Buffer.from(head), Buffer.from([0x82, 0xa0, 0x82, 0xa2]), Buffer.from(tail)]);
  const recentTrash = `recent-${trashStamp(Date.now() - 86_400_000)}.md`;
  let vault;
  const app = await startTessivo({
    prepare: (a) => {
      vault = path.join(a.dataDir, "vault");
      fs.mkdirSync(a.dataDir, { recursive: true });
      fs.writeFileSync(path.join(a.dataDir, "tessivo.json"), JSON.stringify({ tessivo_onboarding_done: true }));
      fs.mkdirSync(path.join(vault, "archive/deeper"), { recursive: true });
      fs.mkdirSync(path.join(vault, ".trash"));
      fs.writeFileSync(path.join(vault, `${BROKEN_ID}.md`), broken);
      fs.writeFileSync(
        path.join(vault, "index.json"),
        JSON.stringify({ openTabIds: [BROKEN_ID], activeBoardId: BROKEN_ID, boards: [{ id: BROKEN_ID, name: "壊れたボード" }] }),
      );
      fs.writeFileSync(path.join(vault, `${LEGACY_ID}.md`), boardText(LEGACY_ID, "議事録 3"));
      fs.writeFileSync(path.join(vault, "archive/x.md"), boardText("board-3-ccccc", "X"));
      fs.writeFileSync(path.join(vault, "crlf.md"), boardText("board-4-ddddd", "CRLF").replace(/\n/g, "\r\n"));
      fs.writeFileSync(path.join(vault, ".trash/old-2020-01-01T00-00-00-000Z.md"), "old");
      fs.writeFileSync(path.join(vault, ".trash", recentTrash), "recent");
    },
  });
  try {
    const { driver } = app;
    const trash = () => fs.readdirSync(path.join(vault, ".trash")).sort();
    const boardFile = path.join(vault, "壊れたボード.md");
    // The broken board is the active one after the index migration; untouched, it stays as it is.
    await waitFor(() => fs.existsSync(boardFile), { timeoutMs: 20_000, message: "index migration" });
    await waitFor(async () => (await driver.findElements(By.css(".react-flow__pane"))).length > 0, {
      timeoutMs: 20_000,
      message: "graph canvas",
    });
    await sleep(1500);
    assert.ok(fs.readFileSync(boardFile).equals(broken), "the untouched board keeps its bytes");

    // A change by the user writes the board: the original is first copied into the trash.
    // Under load a key press can come before the canvas listens: press again until a node shows.
    await waitFor(
      async () => {
        if ((await driver.findElements(By.css(".react-flow__node"))).length > 0) return true;
        await driver.executeScript("document.activeElement && document.activeElement.blur && document.activeElement.blur()");
        await driver.actions().sendKeys("n").perform();
        await sleep(500);
        return (await driver.findElements(By.css(".react-flow__node"))).length > 0;
      },
      { timeoutMs: 20_000, message: "a node added with N" },
    );
    const copy = await waitFor(
      () => trash().find((n) => n.startsWith("壊れたボード-")),
      { timeoutMs: 20_000, message: "trash copy of the unreadable board" },
    );
    assert.ok(fs.readFileSync(path.join(vault, ".trash", copy)).equals(broken), "the trash copy holds the original bytes");
    await waitFor(() => /```tessivo-data\n\{"nodes":\[\{/.test(fs.readFileSync(boardFile, "utf8")), {
      timeoutMs: 20_000,
      message: "board written with its new node",
    });

    assert.deepEqual(
      fs.readdirSync(vault).filter((n) => n.endsWith(".md")).sort(),
      ["crlf.md", "壊れたボード.md", "議事録-3.md"].sort(),
    );
    assert.ok(!fs.existsSync(path.join(vault, "index.json")), "index removed");
    assert.equal(fs.readFileSync(path.join(vault, "archive/x.md"), "utf8"), boardText("board-3-ccccc", "X"));
    assert.ok(fs.readFileSync(path.join(vault, "crlf.md"), "utf8").includes("\r\n"), "a non-board file is left alone");
    assert.deepEqual(trash(), [copy, recentTrash].sort(), "old trash purged, recent kept");
  } finally {
    // The program may still be writing its shader cache while the temporary folder goes.
    await app.stop().catch(() => {});
  }
});
