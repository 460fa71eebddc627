import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { emptySnapshot } from "../../model/boards";
import { resetBoardStore, useBoardStore } from "../../session/boardStore";
import { resetGraphStore, useGraphStore } from "../../graph/graphStore";
import type { BoardSnapshot, GraphNode } from "../../model/types";
import { listen } from "../../platform/ipc";
import { answerQuitRequests, onQuitFlush, QUIT_READY_EVENT, QUIT_REQUESTED_EVENT } from "../../platform/quitFlush";
import { systemClock } from "../../session/recording/clock";
import { resetSettingsForTesting, writeSetting } from "../../settings/settingsStore";
import { installFakeShell, type FakeShell } from "../../test/fakeShell";
import { readBoardFile, writeBoardFile } from "../../vault/boardFile";
import { boardPathOf, resetVaultFilesForTesting } from "../../vault/vaultFiles";
import { registerSnapshotSources } from "./snapshotBridge";
import { restoreTabs, runStartup, switchVaultFolder } from "./startup";
import { createWorkspace, type Workspace } from "./workspace";

let shell: FakeShell;
let vault: string;
let ws: Workspace;
let showHome: boolean[];
let entries: unknown[];

const b = () => useBoardStore.getState();
const g = () => useGraphStore.getState();

function node(id: string, label = id): GraphNode {
  return { id, type: "tessivoNode", position: { x: 0, y: 0 }, data: { label, trigger: null } };
}
function snap(...labels: string[]): BoardSnapshot {
  return { ...emptySnapshot(), nodes: labels.map((l) => node(`n-${l}`, l)) };
}
/** A board file in the vault; `updated` orders the scan. */
function boardFile(id: string, name: string, updated: number, snapshot: BoardSnapshot = snap(name)) {
  const text = writeBoardFile({ id, name, kind: "board", createdAt: 1_700_000_000_000 }, snapshot, updated);
  shell.writeText(`${vault}/${name}.md`, text);
}
function labelsInFile(name: string): string[] {
  return readBoardFile(shell.readText(`${vault}/${name}.md`))!.snapshot.nodes.map((n) => n.data.label);
}
function writesTo(name: string): number {
  return shell.ipc.calls.filter((c) => c.name === "plugin:fs|write_text_file_unless_changed" && typeof c.args.data === "string" && String(c.args.path).endsWith(`/${name}.md`)).length;
}
async function start() {
  const hooks = { openOnboarding: vi.fn(), setVaultFolder: vi.fn(), setShowHome: (v: boolean) => showHome.push(v) };
  const result = await runStartup(ws, hooks);
  return { result, hooks };
}
/** What the root's watcher does after every change. */
function edit(label: string) {
  g().addManualNode({ x: 0, y: 0 }, label);
  ws.scheduleSave();
}

beforeEach(() => {
  resetBoardStore();
  resetGraphStore();
  resetVaultFilesForTesting();
  resetSettingsForTesting();
  shell = installFakeShell();
  vault = `${shell.appData}/vault`;
  showHome = [];
  entries = [];
  registerSnapshotSources({
    getEntries: () => entries as never,
    setEntries: (e) => (entries = e),
    clearSession: () => {},
    getViewport: null,
  });
  ws = createWorkspace({ setShowHome: (v) => showHome.push(v), setPreviews: () => {} }, systemClock);
});
afterEach(() => {
  ws.cancelTimers();
  vi.useRealTimers();
});

describe("start-up", { timeout: 20_000 }, () => {
  it("first start: first-run dialog, the vault folder is created, no board, the home view stays", async () => {
    const { result, hooks } = await start();
    expect(result.notice).toBeNull();
    expect(hooks.openOnboarding).toHaveBeenCalled();
    expect(hooks.setVaultFolder).toHaveBeenCalledWith(vault);
    expect(shell.fs.isDir(vault)).toBe(true);
    expect(localStorage.getItem("tessivo_vault_path")).toBe(vault);
    expect(b().boards).toEqual([]);
    expect(showHome).toEqual([]);
  });

  it("restores the newest board when the saved tabs name only deleted boards", async () => {
    boardFile("board-1-aaaaa", "古い", 1_700_000_000_000);
    boardFile("board-2-bbbbb", "新しい", 1_700_000_900_000);
    localStorage.setItem("tessivo_workspace_v1", JSON.stringify({ openTabIds: ["board-9-gone"], activeBoardId: "board-8-gone" }));
    await start();
    expect(b().openTabIds).toEqual(["board-2-bbbbb"]);
    expect(b().activeBoardId).toBe("board-2-bbbbb");
    expect(g().nodes.map((n) => n.data.label)).toEqual(["新しい"]);
    expect(showHome).toEqual([false]);
  });

  it.each([
    [{ openTabIds: ["b", "a", "x"], activeBoardId: "x" }, ["b", "a"], "b"],
    [{ openTabIds: ["a", "b"], activeBoardId: "b" }, ["a", "b"], "b"],
    [{ openTabIds: ["x"], activeBoardId: "b" }, ["b"], "b"],
    [null, ["a"], "a"],
  ])("workspace record %o gives tabs %o with %s active", (record, tabs, active) => {
    expect(restoreTabs([{ id: "a" }, { id: "b" }], record)).toEqual({ openTabIds: tabs, activeBoardId: active });
  });

  it("a folder chosen in the first-run dialog is used at once: its boards show, and new boards are written there", async () => {
    vi.useFakeTimers();
    await start();
    const chosen = `${shell.appData}/chosen`;
    shell.writeText(
      `${chosen}/既存.md`,
      writeBoardFile({ id: "board-5-eeeee", name: "既存", kind: "board", createdAt: 1_700_000_000_000 }, snap("e1"), 1_700_000_500_000),
    );
    localStorage.setItem("tessivo_vault_path", chosen);
    const hooks = { openOnboarding: vi.fn(), setVaultFolder: vi.fn(), setShowHome: (v: boolean) => showHome.push(v) };
    expect(await switchVaultFolder(ws, hooks, chosen)).toEqual({ notice: null });
    expect(hooks.setVaultFolder).toHaveBeenCalledWith(chosen);
    expect(b().activeBoardId).toBe("board-5-eeeee");
    expect(g().nodes.map((n) => n.data.label)).toEqual(["e1"]);

    const made = (await ws.createBoard("board"))!;
    edit("first");
    await vi.advanceTimersByTimeAsync(1000);
    expect(shell.fs.list(chosen).map((e) => e.name).sort()).toEqual([`${made.name.replace(" ", "-")}.md`, "既存.md"]);
    expect(shell.fs.list(vault)).toEqual([]);
  });

  // Start-up lists the board files early; what a migration moves or writes after that is found where it is.
  const weekly = { id: "board-1-aaaaa", name: "週次", kind: "board", createdAt: 1_700_000_000_000 };
  it.each([
    [
      "an index of the older layout renames the files",
      () => {
        shell.writeText(`${vault}/board-1-aaaaa.md`, writeBoardFile(weekly, snap("w1"), 1_700_000_100_000));
        shell.writeText(`${vault}/index.json`, JSON.stringify({ boards: [{ id: weekly.id, name: "Weekly" }] }));
      },
      "weekly.md",
    ],
    [
      "boards of the oldest layout are written out of local storage",
      () => {
        shell.fs.mkdir(vault, true);
        localStorage.setItem("tessivo-boards-v1", JSON.stringify({ state: { boards: [weekly], snapshots: { [weekly.id]: snap("w1") } } }));
      },
      "週次.md",
    ],
  ])("%s before the scan: the board opens from its new file", async (_what, arrange, file) => {
    arrange();
    await start();
    expect(b().boards.map((x) => x.id)).toEqual([weekly.id]);
    expect(boardPathOf(weekly.id)).toBe(file);
    expect(g().nodes.map((n) => n.data.label)).toEqual(["w1"]);
  });

  it("a vault folder that cannot be created still ends the start-up, with a notice", async () => {
    shell.failWhen("plugin:fs|mkdir", () => true, "permission denied");
    const { result } = await start();
    expect(result.notice).toContain("permission denied");
  });

  it("a board file with a broken data block opens empty and is not written over while untouched", async () => {
    vi.useFakeTimers();
    const text = "---\ntessivo-kind: board\ntessivo-id: board-1-aaaaa\ntitle: 壊れた\n---\n\n本文\n\n```tessivo-data\n{ broken\n```\n";
    shell.writeText(`${vault}/壊れた.md`, text);
    await start();
    expect(b().activeBoardId).toBe("board-1-aaaaa");
    expect(g().nodes).toEqual([]);
    ws.scheduleSave();
    await vi.advanceTimersByTimeAsync(1000);
    expect(shell.readText(`${vault}/壊れた.md`)).toBe(text);
  });
});

describe("previews of the home view", () => {
  it("boards not opened show what their file holds; an edited board shows its live state", async () => {
    let previews: Record<string, unknown> = {};
    ws = createWorkspace({ setShowHome: (v) => showHome.push(v), setPreviews: (p) => (previews = p) }, systemClock);
    boardFile("board-1-aaaaa", "予算会議", 1_700_000_000_000, snap("予算", "採用", "価格", "品質", "日程", "六つ目"));
    boardFile("board-2-bbbbb", "最新", 1_700_000_900_000, snap("最新の話"));
    shell.writeText(
      `${vault}/minutes.md`,
      writeBoardFile(
        { id: "board-3-ccccc", name: "議事録", kind: "transcript", createdAt: 1_700_000_000_000 },
        { ...emptySnapshot(), transcript: { markdown: "# 議事録\n\n  決定事項  ", lastFormattedRawId: null, protectedRanges: [], lastFormattedAt: 0 } },
        1_700_000_100_000,
      ),
    );
    await start();
    expect(b().activeBoardId).toBe("board-2-bbbbb");
    expect(previews["board-1-aaaaa"]).toEqual({ nodeCount: 6, topLabels: ["予算", "採用", "価格", "品質", "日程"] });
    expect(previews["board-3-ccccc"]).toEqual({ nodeCount: 0, topLabels: [], transcriptPreview: "# 議事録 決定事項" });

    vi.useFakeTimers();
    edit("追加");
    await vi.advanceTimersByTimeAsync(900);
    expect(previews["board-2-bbbbb"]).toEqual({ nodeCount: 2, topLabels: ["最新の話", "追加"] });
    expect(previews["board-1-aaaaa"]).toEqual({ nodeCount: 6, topLabels: ["予算", "採用", "価格", "品質", "日程"] });

    // A file changed outside the program: the next pass shows its new content.
    vi.useRealTimers();
    boardFile("board-1-aaaaa", "予算会議", 1_700_000_950_000, snap("書き換え"));
    await ws.vaultPass(50_000);
    expect(previews["board-1-aaaaa"]).toEqual({ nodeCount: 1, topLabels: ["書き換え"] });
  });
});

describe("saving the active board", () => {
  beforeEach(async () => {
    boardFile("board-1-aaaaa", "alpha", 1_700_000_900_000, snap("a1"));
    boardFile("board-2-bbbbb", "beta", 1_700_000_000_000, snap("b1"));
    localStorage.setItem("tessivo_workspace_v1", JSON.stringify({ openTabIds: ["board-1-aaaaa", "board-2-bbbbb"], activeBoardId: "board-1-aaaaa" }));
    await start();
    vi.useFakeTimers();
  });

  it("a burst of edits gives one snapshot and one file write after it", async () => {
    const saveSnapshot = vi.spyOn(b(), "saveSnapshot");
    for (const l of ["x", "xy", "xyz", "xyzw"]) {
      edit(l);
      await vi.advanceTimersByTimeAsync(150);
    }
    expect(writesTo("alpha")).toBe(0);
    expect(saveSnapshot).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(800);
    expect(saveSnapshot).toHaveBeenCalledTimes(1);
    expect(writesTo("alpha")).toBe(1);
    expect(labelsInFile("alpha")).toEqual(["a1", "x", "xy", "xyz", "xyzw"]);
    expect(JSON.parse(localStorage.getItem("tessivo_workspace_v1")!)).toEqual({
      openTabIds: ["board-1-aaaaa", "board-2-bbbbb"],
      activeBoardId: "board-1-aaaaa",
    });
  });

  it("a quit request is answered only after the pending edit and a settings write in flight reach their files", async () => {
    const stopFlushing = onQuitFlush(() => ws.flushPending());
    const stopAnswering = await answerQuitRequests();
    let answers = 0;
    const stopCounting = await listen(QUIT_READY_EVENT, () => answers++);
    try {
      const board = shell.holdNext("plugin:fs|write_text_file_unless_changed", (a) => String(a.path).endsWith("/alpha.md"));
      const settings = shell.holdNext("plugin:store|save", () => true);
      edit("late");
      void writeSetting("tessivo_honne_enabled", true);
      shell.ipc.fire(QUIT_REQUESTED_EVENT);
      await vi.advanceTimersByTimeAsync(0);
      board.release();
      await vi.advanceTimersByTimeAsync(0);
      expect(labelsInFile("alpha")).toEqual(["a1", "late"]);
      expect(answers).toBe(0);
      settings.release();
      await vi.advanceTimersByTimeAsync(0);
      expect(JSON.parse(shell.readText(`${shell.appData}/tessivo.json`))).toMatchObject({ tessivo_honne_enabled: true });
      expect(answers).toBe(1);
      // The timer it replaced writes nothing more.
      await vi.advanceTimersByTimeAsync(1000);
      expect(writesTo("alpha")).toBe(1);
    } finally {
      stopCounting();
      stopAnswering();
      stopFlushing();
    }
  });

  it("switching tabs writes the pending edit at once, empties undo and shows the other board from its file", async () => {
    edit("late");
    expect(g().undoStack.length).toBeGreaterThan(0);
    await ws.openBoard("board-2-bbbbb");
    await vi.advanceTimersByTimeAsync(0);
    expect(labelsInFile("alpha")).toEqual(["a1", "late"]);
    expect(g().undoStack).toEqual([]);
    expect(g().nodes.map((n) => n.data.label)).toEqual(["b1"]);
    // Nothing of A is ever written into B's file.
    ws.scheduleSave();
    await vi.advanceTimersByTimeAsync(1000);
    expect(labelsInFile("beta")).toEqual(["b1"]);
  });

  it("closing the last tab clears the graph and shows the home view", async () => {
    await ws.closeTab("board-2-bbbbb");
    expect(showHome.at(-1)).toBe(false);
    await ws.closeTab("board-1-aaaaa");
    expect(b().activeBoardId).toBe("");
    expect(g().nodes).toEqual([]);
    expect(entries).toEqual([]);
    expect(showHome.at(-1)).toBe(true);
  });

  it("closing the active tab shows its left neighbour read from its file", async () => {
    await ws.openBoard("board-2-bbbbb");
    useBoardStore.setState({ snapshots: {} });
    await ws.closeTab("board-2-bbbbb");
    expect(b().activeBoardId).toBe("board-1-aaaaa");
    expect(g().nodes.map((n) => n.data.label)).toEqual(["a1"]);
  });

  it("other tabs closed from a tab that is not active leave that tab active with its own content", async () => {
    edit("only-a");
    await ws.closeOthers("board-2-bbbbb");
    expect(b().openTabIds).toEqual(["board-2-bbbbb"]);
    expect(b().activeBoardId).toBe("board-2-bbbbb");
    expect(g().nodes.map((n) => n.data.label)).toEqual(["b1"]);
  });

  it("deleting the active board moves its file into the trash and shows the next tab", async () => {
    await ws.deleteBoard("board-1-aaaaa");
    expect(b().activeBoardId).toBe("board-2-bbbbb");
    expect(g().nodes.map((n) => n.data.label)).toEqual(["b1"]);
    expect(shell.fs.exists(`${vault}/alpha.md`)).toBe(false);
    expect(shell.fs.list(`${vault}/.trash`).map((e) => e.name).join()).toContain("alpha");
  });
});

describe("following the vault", () => {
  beforeEach(async () => {
    boardFile("board-1-aaaaa", "alpha", 1_700_000_900_000, snap("a1"));
    boardFile("board-2-bbbbb", "beta", 1_700_000_000_000, snap("b1"));
    localStorage.setItem("tessivo_workspace_v1", JSON.stringify({ openTabIds: ["board-1-aaaaa", "board-2-bbbbb"], activeBoardId: "board-1-aaaaa" }));
    await start();
  });
  const scans = () => shell.ipc.calls.filter((c) => c.name === "scan_board_files" && c.args.path === vault).length;

  it("two focus events 300 ms apart start one pass", async () => {
    const before = scans();
    await Promise.all([ws.vaultPass(10_000), ws.vaultPass(10_300)]);
    expect(scans() - before).toBe(1);
    await ws.vaultPass(10_600);
    expect(scans() - before).toBe(2);
  });

  it("a board made in this run and not yet written survives a pass", async () => {
    const board = (await ws.createBoard("board"))!;
    await ws.vaultPass(30_000);
    expect(b().boards.map((x) => x.id)).toContain(board.id);
    expect(b().activeBoardId).toBe(board.id);
  });

  it("a new board whose first write lands while a pass scans stays listed and shown", async () => {
    const board = (await ws.createBoard("transcript"))!;
    const scan = shell.holdNext("scan_board_files", (a) => a.path === vault);
    const pass = ws.vaultPass(35_000);
    ws.scheduleSave();
    await ws.flushPending();
    const file = shell.fs.list(vault).find((e) => shell.readText(`${vault}/${e.name}`).includes(board.id));
    expect(file).toBeTruthy();
    // The scan listed the folder before the write landed: it reports no such file.
    const text = shell.readText(`${vault}/${file!.name}`);
    shell.fs.remove(`${vault}/${file!.name}`, false);
    scan.release();
    await pass;
    shell.writeText(`${vault}/${file!.name}`, text);
    expect(b().boards.map((x) => x.id)).toContain(board.id);
    expect(b().activeBoardId).toBe(board.id);
  });

  it("a pass that scanned the old folder changes nothing once another folder is in use", async () => {
    const chosen = `${shell.appData}/chosen`;
    shell.writeText(
      `${chosen}/既存.md`,
      writeBoardFile({ id: "board-5-eeeee", name: "既存", kind: "board", createdAt: 1_700_000_000_000 }, snap("e1"), 1_700_000_500_000),
    );
    const scan = shell.holdNext("scan_board_files", (a) => a.path === vault);
    const pass = ws.vaultPass(37_000);
    localStorage.setItem("tessivo_vault_path", chosen);
    await switchVaultFolder(ws, { openOnboarding: vi.fn(), setVaultFolder: vi.fn(), setShowHome: () => {} }, chosen);
    scan.release();
    await pass;
    expect(b().boards.map((x) => x.id)).toEqual(["board-5-eeeee"]);
    expect(b().activeBoardId).toBe("board-5-eeeee");
  });

  it("renaming a board that is not shown writes its new title to its file at once", async () => {
    await ws.renameBoard("board-2-bbbbb", "会議メモ");
    await ws.vaultPass(40_000);
    expect(b().boards.find((x) => x.id === "board-2-bbbbb")?.name).toBe("会議メモ");
    expect(shell.fs.exists(`${vault}/会議メモ.md`)).toBe(true);
    expect(labelsInFile("会議メモ")).toEqual(["b1"]);
  });

  it("a duplicate is in the vault at once and carries the source file's content", async () => {
    const copy = await ws.duplicateBoard("board-2-bbbbb");
    expect(copy.name).toBe("beta のコピー");
    await ws.vaultPass(50_000);
    expect(b().boards.map((x) => x.id)).toContain(copy.id);
    expect(labelsInFile("beta-のコピー")).toEqual(["b1"]);
  });
});
