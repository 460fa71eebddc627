// The workspace's board operations and its saving: what the root does when a
// board is opened, closed, created, deleted, renamed or duplicated, and how the
// active board reaches its file. One instance lives with the root.
import { emptySnapshot } from "../../model/boards";
import { useBoardStore } from "../../session/boardStore";
import { useGraphStore } from "../../graph/graphStore";
import type { BoardKind, BoardMeta, BoardSnapshot } from "../../model/types";
import { trackWrite } from "../../platform/quitFlush";
import type { ScannedBoard } from "../../vault/vaultFiles";
import { checkShownFile, noteReadFile, takeSaveOutcome } from "./outsideEdits";
import { computePreviews, previewOfSummary, type BoardPreview } from "./previews";
import { mergeScan } from "./scanMerge";
import { boardFileLabel, NO_VAULT_FOR_NEW_BOARD, saveFailedNotice } from "./saveNotices";
import { applySnapshot, currentSnapshot } from "./snapshotBridge";
import * as vault from "./vaultPort";

export interface WorkspaceHooks {
  setShowHome: (show: boolean) => void;
  setPreviews: (p: Record<string, BoardPreview>) => void;
  /** A notice about a board file (where another program's text went). */
  notify?: (text: string) => void;
  /** The failed save's notice, kept until a save succeeds (null). */
  setSaveFailure?: (text: string | null) => void;
}

export const SNAPSHOT_DELAY_MS = 200;
export const FILE_DELAY_MS = 800;
export const VAULT_PASS_GAP_MS = 500;

type Timer = ReturnType<typeof setTimeout>;

/** A board's state as its file gave it; `unreadable` when the file holds no readable state. */
type FileSnapshot = { snapshot: BoardSnapshot | null; unreadable: boolean };

/** A board's state in its file's text (null: no file). */
function snapshotOfText(text: string | null): FileSnapshot {
  if (text === null) return { snapshot: null, unreadable: false };
  try {
    const read = vault.readBoardFile(text);
    // A file without a readable data block is not this board's state.
    if (read?.hasData) return { snapshot: read.snapshot, unreadable: false };
  } catch {
    // As unreadable as a file without data.
  }
  return { snapshot: null, unreadable: true };
}

// eslint-disable-next-line max-lines-per-function -- one closure owns the vault path, the load guard and the save timers every step reads
export function createWorkspace(hooks: WorkspaceHooks) {
  let vaultPath: string | null = null;
  /** While another board is being read, nothing is saved. */
  let loading = 0;
  /** A board shown empty because its file could not be read: not written until the graph changes. */
  let blocked: { id: string; nodes: unknown; edges: unknown } | null = null;
  /** Boards made in this run whose file is not written yet; a vault pass keeps them. */
  const unwritten = new Set<string>();
  /** Boards written since the running pass began (one pass at a time): its scan may miss their files. */
  const writtenDuringPass = new Set<string>();
  /** Names not yet in the board's file; a vault pass keeps them. */
  const pendingNames = new Map<string, string>();
  let snapshotTimer: Timer | null = null;
  let fileTimer: Timer | null = null;
  let passRunning = false;
  let lastPassAt = -Infinity;
  /** The last board file write made, so the next one starts after it. */
  let writes: Promise<unknown> = Promise.resolve();
  /** Previews of the boards' files as the last scan found them. */
  let filePreviews: Record<string, BoardPreview> = {};
  /** The last save failed: the next change and the quit write again. */
  let saveFailing = false;
  const notify = (text: string) => hooks.notify?.(text);

  const boards = () => useBoardStore.getState();
  const recordOf = (id: string): BoardMeta | undefined => boards().boards.find((b) => b.id === id);

  function isBlocked(id: string): boolean {
    if (!blocked || blocked.id !== id) return false;
    const g = useGraphStore.getState();
    if (g.nodes !== blocked.nodes || g.edges !== blocked.edges) {
      blocked = null;
      return false;
    }
    return true;
  }

  async function writeFile(board: BoardMeta, snapshot: BoardSnapshot): Promise<boolean> {
    if (!vaultPath) return false;
    const folder = vaultPath;
    // Built in slices so the window keeps answering; writes reach the files in the order made.
    const write = async () => vault.saveBoardFile(folder, board.id, await vault.writeBoardFileInSlices(board, snapshot), board.name);
    const done = writes.then(write, write);
    writes = done.catch(() => {});
    try {
      const outcome = await trackWrite(done);
      unwritten.delete(board.id);
      writtenDuringPass.add(board.id);
      if (pendingNames.get(board.id) === board.name) pendingNames.delete(board.id);
      saveFailing = false;
      hooks.setSaveFailure?.(null);
      takeSaveOutcome(folder, board.id, outcome, notify);
      return true;
    } catch (e) {
      saveFailing = true;
      hooks.setSaveFailure?.(saveFailedNotice(boardFileLabel(vault.boardPathOf(board.id), board.name), e));
      return false;
    }
  }

  /** The file step of the autosave, for the active board. */
  function writeActiveNow(): Promise<void> | null {
    if (!vaultPath || loading > 0) return null;
    const b = boards();
    const board = recordOf(b.activeBoardId);
    if (!board || isBlocked(board.id)) return null;
    const snapshot = currentSnapshot();
    const done = writeFile(board, snapshot).then(() => {
      try {
        const s = boards();
        if (s.activeBoardId) vault.saveWorkspace({ openTabIds: s.openTabIds, activeBoardId: s.activeBoardId });
        hooks.setPreviews(computePreviews(s.boards, s.snapshots, board.id, snapshot, filePreviews));
      } catch {
        // The next change tries again.
      }
    });
    return done;
  }

  function cancelTimers() {
    if (snapshotTimer) clearTimeout(snapshotTimer);
    if (fileTimer) clearTimeout(fileTimer);
    snapshotTimer = fileTimer = null;
  }

  /** A watched value changed: restart both timers. */
  function scheduleSave() {
    cancelTimers();
    snapshotTimer = setTimeout(() => {
      snapshotTimer = null;
      if (loading > 0) return;
      const b = boards();
      if (b.activeBoardId && isBlocked(b.activeBoardId)) return;
      b.saveSnapshot(b.activeBoardId, currentSnapshot());
    }, SNAPSHOT_DELAY_MS);
    if (!vaultPath) return;
    fileTimer = setTimeout(() => {
      fileTimer = null;
      void writeActiveNow();
    }, FILE_DELAY_MS);
  }

  /** Writes the active board's pending change at once, before another board is shown. */
  function flushPending(): Promise<void> | null {
    const pending = fileTimer !== null || saveFailing;
    cancelTimers();
    if (!pending) return null;
    return writeActiveNow();
  }

  async function readSnapshot(id: string): Promise<FileSnapshot> {
    if (!vaultPath) return { snapshot: null, unreadable: false };
    return snapshotOfText(await vault.readBoardFileText(vaultPath, id));
  }

  function showFileSnapshot(id: string, result: FileSnapshot, blockIfUnreadable: boolean) {
    // Another switch happened meanwhile: that one shows its own board.
    if (boards().activeBoardId !== id) return;
    if (vaultPath) noteReadFile(vaultPath, id, notify);
    if (result.snapshot) boards().saveSnapshot(id, result.snapshot);
    applySnapshot(result.snapshot);
    if (result.unreadable || (!result.snapshot && blockIfUnreadable)) {
      const g = useGraphStore.getState();
      blocked = { id, nodes: g.nodes, edges: g.edges };
    }
  }

  /** Shows a board: its snapshot, else its file, else empty. Nothing is saved meanwhile. */
  async function showBoard(id: string, inMemory: BoardSnapshot | null, options: { blockIfUnreadable?: boolean } = {}) {
    if (inMemory) {
      applySnapshot(inMemory);
      return;
    }
    loading++;
    try {
      let result: FileSnapshot;
      try {
        result = await readSnapshot(id);
      } catch {
        result = { snapshot: null, unreadable: true };
      }
      showFileSnapshot(id, result, !!options.blockIfUnreadable);
    } finally {
      loading--;
    }
  }

  /** Shows the active board from its file's text, read already (start-up reads it ahead). */
  function showBoardFromText(id: string, text: string | null) {
    showFileSnapshot(id, vaultPath ? snapshotOfText(text) : { snapshot: null, unreadable: false }, false);
  }

  async function openBoard(id: string) {
    hooks.setShowHome(false);
    if (boards().activeBoardId === id) return;
    void flushPending();
    useGraphStore.getState().clearUndoHistory();
    const snap = boards().switchBoard(id, currentSnapshot());
    await showBoard(id, snap);
  }

  async function closeTab(id: string) {
    const wasActive = boards().activeBoardId === id;
    if (wasActive) void flushPending();
    const before = boards().activeBoardId;
    const res = boards().closeBoard(id, currentSnapshot());
    if (!res.newActiveBoardId) {
      useGraphStore.getState().clearUndoHistory();
      applySnapshot(null);
      hooks.setShowHome(true);
      return;
    }
    if (res.newActiveBoardId !== before) {
      useGraphStore.getState().clearUndoHistory();
      hooks.setShowHome(false);
      await showBoard(res.newActiveBoardId, res.snapshot);
    } else hooks.setShowHome(false);
  }

  async function closeOthers(id: string) {
    void flushPending();
    const start = boards().activeBoardId;
    if (start) boards().saveSnapshot(start, currentSnapshot());
    // Tabs that are not shown first, so the live state is only ever stored under its own id.
    for (const other of boards().openTabIds.filter((t) => t !== id && t !== start)) boards().closeBoard(other, currentSnapshot());
    if (start && start !== id) boards().closeBoard(start, currentSnapshot());
    hooks.setShowHome(false);
    if (boards().activeBoardId !== start) {
      useGraphStore.getState().clearUndoHistory();
      const now = boards().activeBoardId;
      await showBoard(now, boards().snapshots[now] ?? null);
    }
  }

  function closeAll() {
    void flushPending();
    const start = boards().activeBoardId;
    const order = [...boards().openTabIds.filter((t) => t !== start), ...(boards().openTabIds.includes(start) ? [start] : [])];
    for (const t of order) boards().closeBoard(t, currentSnapshot());
    useGraphStore.getState().clearUndoHistory();
    applySnapshot(null);
    hooks.setShowHome(true);
  }

  async function deleteBoard(id: string) {
    const b = boards();
    if (b.activeBoardId !== id) {
      if (b.activeBoardId) b.saveSnapshot(b.activeBoardId, currentSnapshot());
      void flushPending();
    } else cancelTimers();
    const before = b.activeBoardId;
    const res = boards().deleteBoard(id);
    unwritten.delete(id);
    pendingNames.delete(id);
    if (before === id) {
      useGraphStore.getState().clearUndoHistory();
      if (res.newActiveBoardId) await showBoard(res.newActiveBoardId, res.snapshot);
      else {
        applySnapshot(null);
        hooks.setShowHome(true);
      }
    }
    if (vaultPath) await vault.moveToTrash(vaultPath, id).catch(() => {});
  }

  async function createBoard(kind: BoardKind): Promise<BoardMeta | null> {
    // With no vault folder open its edits would be kept nowhere: the home view offers the choice.
    if (!vaultPath) {
      hooks.setShowHome(true);
      notify(NO_VAULT_FOR_NEW_BOARD);
      return null;
    }
    void flushPending();
    useGraphStore.getState().clearUndoHistory();
    const { board, snapshot } = boards().createBoard(currentSnapshot(), kind);
    unwritten.add(board.id);
    applySnapshot(snapshot);
    hooks.setShowHome(false);
    return board;
  }

  async function duplicateBoard(id: string) {
    const b = boards();
    if (b.activeBoardId !== id && !b.snapshots[id]) {
      const { snapshot } = await readSnapshot(id).catch(() => ({ snapshot: null }));
      if (snapshot) boards().saveSnapshot(id, snapshot);
    }
    const copy = boards().duplicateBoard(id, currentSnapshot());
    unwritten.add(copy.id);
    const snap = boards().snapshots[copy.id] ?? emptySnapshot();
    await writeFile(copy, snap);
    return copy;
  }

  async function renameBoard(id: string, name: string) {
    const trimmed = name.trim();
    if (!trimmed) return;
    boards().renameBoard(id, trimmed);
    pendingNames.set(id, trimmed);
    if (boards().activeBoardId === id) {
      scheduleSave();
      return;
    }
    // A board that is not shown gets its new title in its file at once.
    const board = recordOf(id);
    if (!board) return;
    let snap: BoardSnapshot | null = boards().snapshots[id] ?? null;
    if (!snap) snap = (await readSnapshot(id).catch(() => ({ snapshot: null }))).snapshot;
    if (snap) await writeFile(board, snap);
  }

  /** Takes what a scan found in the files for the boards' previews, and shows them. */
  function noteScan(scanned: readonly ScannedBoard[]) {
    const next: Record<string, BoardPreview> = {};
    for (const b of scanned) next[b.id] = previewOfSummary(b.summary);
    filePreviews = next;
    const s = boards();
    hooks.setPreviews(computePreviews(s.boards, s.snapshots, s.activeBoardId, null, filePreviews));
  }

  /** Follows changes made to the vault outside the program. */
  async function vaultPass(now: number = Date.now()) {
    if (!vaultPath || passRunning || now - lastPassAt < VAULT_PASS_GAP_MS) return;
    lastPassAt = now;
    passRunning = true;
    try {
      writtenDuringPass.clear();
      const scannedPath = vaultPath;
      const scanned = await vault.scanVault(scannedPath);
      // The folder was switched meanwhile: this listing is of the old one.
      if (vaultPath !== scannedPath) return;
      // A board first written while the scan ran is missing from it, not gone.
      const merged = mergeScan(boards(), scanned, (id) => unwritten.has(id) || writtenDuringPass.has(id), pendingNames);
      if (!merged) {
        noteScan(scanned);
        return;
      }
      const { allBoards, openTabIds, snapshots, activeBoardId, activeRemoved } = merged;
      useBoardStore.setState({ boards: allBoards, openTabIds, snapshots, activeBoardId });
      noteScan(scanned);
      if (activeRemoved) {
        cancelTimers();
        useGraphStore.getState().clearUndoHistory();
        if (activeBoardId) await showBoard(activeBoardId, snapshots[activeBoardId] ?? null, { blockIfUnreadable: true });
        else {
          applySnapshot(null);
          hooks.setShowHome(true);
        }
      }
    } catch {
      // The next focus tries again.
    } finally {
      passRunning = false;
    }
  }

  return {
    get vaultPath() {
      return vaultPath;
    },
    setVaultPath(p: string | null) {
      vaultPath = p;
    },
    get isLoading() {
      return loading > 0;
    },
    get saveFailing() {
      return saveFailing;
    },
    scheduleSave,
    flushPending,
    /** The window came back: a waiting change is written; else the shown board's file is compared with what was last seen. */
    checkActiveFile: () => flushPending() ?? (vaultPath && !loading ? checkShownFile(vaultPath, boards().activeBoardId, notify) : null),
    cancelTimers,
    showBoard,
    showBoardFromText,
    readSnapshot,
    openBoard,
    closeTab,
    closeOthers,
    closeAll,
    deleteBoard,
    createBoard,
    duplicateBoard,
    renameBoard,
    noteScan,
    vaultPass,
  };
}

export type Workspace = ReturnType<typeof createWorkspace>;
