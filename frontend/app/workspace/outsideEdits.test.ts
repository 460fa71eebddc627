// The workspace meeting a board file another program changed, and a save that fails: what the
// board shows afterwards, what the files hold, and what the user is told.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { emptySnapshot } from "../../model/boards";
import { resetBoardStore, useBoardStore } from "../../session/boardStore";
import { resetGraphStore, useGraphStore } from "../../graph/graphStore";
import type { BoardSnapshot } from "../../model/types";
import { systemClock } from "../../session/recording/clock";
import { resetSettingsForTesting } from "../../settings/settingsStore";
import { installFakeShell, type FakeShell } from "../../test/fakeShell";
import { readBoardFile, writeBoardFile } from "../../vault/boardFile";
import { resetVaultFilesForTesting } from "../../vault/vaultFiles";
import { NO_VAULT_FOR_NEW_BOARD, vaultAwayNotice } from "./saveNotices";
import { registerSnapshotSources } from "./snapshotBridge";
import { runStartup } from "./startup";
import { createWorkspace, type Workspace } from "./workspace";

const ID = "board-1-aaaaa";
let shell: FakeShell;
let vault: string;
let ws: Workspace;
let notices: string[];
let failure: string | null;
let gone: { id: string; file: string } | null;

const g = () => useGraphStore.getState();
const file = () => `${vault}/定例.md`;
/** What the root's watcher does after every change. */
function edit(label: string) {
  g().addManualNode({ x: 0, y: 0 }, label);
  ws.scheduleSave();
}
const labels = (s: BoardSnapshot | null | undefined) => (s?.nodes ?? []).map((n) => n.data.label);
function textOf(...nodeLabels: string[]): string {
  const snapshot = { ...emptySnapshot(), nodes: nodeLabels.map((l) => ({ id: `n-${l}`, type: "tessivoNode", position: { x: 0, y: 0 }, data: { label: l, trigger: null } })) };
  return writeBoardFile({ id: ID, name: "定例", kind: "board", createdAt: 1_700_000_000_000 }, snapshot, 1_700_000_100_000);
}

beforeEach(async () => {
  resetBoardStore();
  resetGraphStore();
  resetVaultFilesForTesting();
  resetSettingsForTesting();
  shell = installFakeShell();
  vault = `${shell.appData}/vault`;
  notices = [];
  failure = null;
  gone = null;
  registerSnapshotSources({ getEntries: () => [], setEntries: () => {}, clearSession: () => {}, getViewport: null });
  ws = createWorkspace({
    setShowHome: () => {},
    setPreviews: () => {},
    notify: (t) => notices.push(t),
    setSaveFailure: (t) => (failure = t),
    setFileGone: (x) => (gone = x),
  }, systemClock);
  shell.fs.mkdir(vault, true);
  shell.writeText(file(), textOf("予算"));
  localStorage.setItem("tessivo_workspace_v1", JSON.stringify({ openTabIds: [ID], activeBoardId: ID }));
  await runStartup(ws, { openOnboarding: vi.fn(), setVaultFolder: vi.fn(), setShowHome: () => {} });
  expect(labels({ nodes: g().nodes } as BoardSnapshot)).toEqual(["予算"]);
});
afterEach(() => {
  ws.cancelTimers();
});

describe("a board file changed by another program", () => {
  it("gives a board with no change of its own the file's new state at focus, with a notice", async () => {
    shell.writeText(file(), textOf("予算", "同期で届いた"));
    await ws.checkActiveFile();
    expect(g().nodes.map((n) => n.data.label)).toEqual(["予算", "同期で届いた"]);
    expect(notices.at(-1)).toContain("「定例.md」が Tessivo の外で変更されたため、読み込み直しました。");
    expect(shell.readText(file())).toBe(textOf("予算", "同期で届いた"));
  });

  it("leaves a line added to the body in the file at focus and says a copy will be kept", async () => {
    const edited = shell.readText(file()).replace("```mermaid", "外で書いた一行\n\n```mermaid");
    shell.writeText(file(), edited);
    await ws.checkActiveFile();
    expect(shell.readText(file())).toBe(edited);
    expect(notices.at(-1)).toContain("「定例.md」には Tessivo の外で書かれた内容があります。");
  });

  it("writes the board's own change and keeps the other version beside it, named in the notice", async () => {
    const theirs = textOf("予算", "外での編集");
    shell.writeText(file(), theirs);
    edit("ここでの編集");
    await ws.checkActiveFile();
    expect(labels(readBoardFile(shell.readText(file()))?.snapshot)).toEqual(["予算", "ここでの編集"]);
    const copy = /「(定例 \(conflict [^)]+\)\.md)」/.exec(notices.at(-1) ?? "")?.[1];
    expect(copy, notices.at(-1)).toBeDefined();
    expect(notices.at(-1)).toContain("別のボード");
    // Its own board: listed beside the board, under a new id.
    const copyId = readBoardFile(shell.readText(`${vault}/${copy}`))!.meta.id;
    expect(copyId).not.toBe(ID);
    expect(shell.readText(`${vault}/${copy}`)).toBe(theirs.replace(ID, copyId));
    await ws.vaultPass(60_000);
    expect(useBoardStore.getState().boards.map((b) => b.id).sort()).toEqual([ID, copyId].sort());
  });
});

describe("a save that fails", () => {
  it("is shown with the file and the error until a save succeeds, and the quit's flush tries again", async () => {
    const stop = shell.failWhen("plugin:fs|write_text_file_unless_changed", () => true, "failed to write file 定例.md: No space left on device");
    edit("残す");
    await ws.checkActiveFile();
    expect(failure).toBe(
      "「定例.md」を保存できませんでした。ディスクの空き容量が足りません。不要なファイルを削除して空きを作ってください。空きができれば、次の変更で保存し直します。\nfailed to write file 定例.md: No space left on device",
    );
    expect(ws.saveFailing).toBe(true);
    stop();
    // Nothing changed since: the flush at quit writes all the same.
    await ws.flushPending();
    expect(failure).toBeNull();
    expect(labels(readBoardFile(shell.readText(file()))?.snapshot)).toEqual(["予算", "残す"]);
  });
});

describe("a vault folder that could not be opened", () => {
  it("makes no board that would be kept nowhere, and says why", async () => {
    ws.setVaultPath(null);
    const before = useBoardStore.getState().boards.length;
    expect(await ws.createBoard("board")).toBeNull();
    expect(useBoardStore.getState().boards).toHaveLength(before);
    expect(notices.at(-1)).toBe(NO_VAULT_FOR_NEW_BOARD);
    expect(shell.fs.list(vault).map((e) => e.name).filter((n) => n.endsWith(".md"))).toEqual(["定例.md"]);
  });
});

/** A focus of the window: the vault pass and the shown board's check, as the root runs them. */
async function focus(at: number) {
  await Promise.all([ws.vaultPass(at), ws.checkActiveFile()]);
  // A check that found the file gone runs a pass of its own.
  await ws.vaultPass(at + 10_000);
}
const filesHolding = (id: string) => shell.fs.list(vault).filter((e) => e.name.endsWith(".md") && shell.readText(`${vault}/${e.name}`).includes(`tessivo-id: ${id}`)).map((e) => e.name);

describe("a board file deleted or renamed by another program", () => {
  it("deleted: the board stays open with its state and the notice, writes nothing, and is written again on request", async () => {
    edit("消される前");
    await ws.flushPending();
    shell.fs.remove(file(), false);
    await focus(100_000);
    expect(useBoardStore.getState().activeBoardId).toBe(ID);
    expect(useBoardStore.getState().openTabIds).toEqual([ID]);
    expect(labels({ nodes: g().nodes } as BoardSnapshot)).toEqual(["予算", "消される前"]);
    expect(gone).toEqual({ id: ID, file: "定例.md" });
    edit("削除のあと");
    await ws.flushPending();
    expect(shell.fs.exists(file())).toBe(false);
    await ws.rewriteGone(ID);
    expect(gone).toBeNull();
    expect(labels(readBoardFile(shell.readText(file()))?.snapshot)).toEqual(["予算", "消される前", "削除のあと"]);
  });

  it("deleted: a board not open leaves the list, the open one stays with its tab", async () => {
    const other = writeBoardFile({ id: "board-2-bbbbb", name: "予定", kind: "board", createdAt: 1_700_000_000_000 }, emptySnapshot(), 1_600_000_000_000);
    shell.writeText(`${vault}/予定.md`, other);
    await ws.vaultPass(90_000);
    expect(useBoardStore.getState().boards).toHaveLength(2);
    shell.fs.remove(file(), false);
    shell.fs.remove(`${vault}/予定.md`, false);
    await focus(100_000);
    expect(useBoardStore.getState().boards.map((b) => b.id)).toEqual([ID]);
    expect(useBoardStore.getState().openTabIds).toEqual([ID]);
    expect(gone).toEqual({ id: ID, file: "定例.md" });
  });

  it("deleted: closing the board takes it out of the window and the list, writing nothing", async () => {
    shell.fs.remove(file(), false);
    await focus(100_000);
    await ws.closeGone(ID);
    expect(useBoardStore.getState().boards).toEqual([]);
    expect(gone).toBeNull();
    expect(shell.fs.list(vault).filter((e) => e.name.endsWith(".md"))).toEqual([]);
  });

  it("renamed: the board follows the new name, and an edit leaves one file with its id", async () => {
    shell.fs.rename(file(), `${vault}/会議メモ.md`);
    await focus(100_000);
    edit("改名のあと");
    await ws.flushPending();
    expect(filesHolding(ID)).toEqual(["会議メモ.md"]);
    expect(labels(readBoardFile(shell.readText(`${vault}/会議メモ.md`))?.snapshot)).toEqual(["予算", "改名のあと"]);
    expect(gone).toBeNull();
  });

  it("renamed while an edit waits: the edit lands in the new file, never under the old name", async () => {
    edit("改名の前に");
    shell.fs.rename(file(), `${vault}/会議メモ.md`);
    await ws.flushPending();
    await ws.vaultPass(100_000);
    await vi.waitFor(() => expect(labels(readBoardFile(shell.readText(`${vault}/会議メモ.md`))?.snapshot)).toEqual(["予算", "改名の前に"]));
    expect(filesHolding(ID)).toEqual(["会議メモ.md"]);
  });
});

describe("a vault folder that goes away", () => {
  const away = () => shell.fs.rename(vault, `${vault}-away`);
  const back = () => shell.fs.rename(`${vault}-away`, vault);

  it("keeps the board, its tab and the list, says so, and lands the edit once the folder is back", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    try {
      away();
      edit("留守中の追加");
      await vi.advanceTimersByTimeAsync(900);
      expect(failure).toBe(vaultAwayNotice(vault));
      expect(ws.saveFailing).toBe(true);
      await ws.vaultPass(Date.now());
      expect(useBoardStore.getState().boards.map((b) => b.id)).toEqual([ID]);
      expect(useBoardStore.getState().openTabIds).toEqual([ID]);
      expect(labels({ nodes: g().nodes } as BoardSnapshot)).toEqual(["予算", "留守中の追加"]);
      back();
      // No focus, no change: the retry lands it.
      await vi.advanceTimersByTimeAsync(3_100);
      expect(labels(readBoardFile(shell.readText(file()))?.snapshot)).toEqual(["予算", "留守中の追加"]);
      expect(failure).toBeNull();
      expect(ws.saveFailing).toBe(false);
      expect(filesHolding(ID)).toEqual(["定例.md"]);
    } finally {
      vi.useRealTimers();
    }
  });
});
