// The workspace's board operations and its saving: what the root does when a
// board is opened, closed, created, deleted, renamed or duplicated, and how the
// active board reaches its file. One instance lives with the root.
import { emptySnapshot } from "../../model/boards";
import { useBoardStore } from "../../session/boardStore";
import { useGraphStore } from "../../graph/graphStore";
import type { BoardKind, BoardMeta, BoardSnapshot } from "../../model/types";
import { trackWrite } from "../../platform/quitFlush";
import { systemClock, type Clock } from "../../session/recording/clock";
import type { ScannedBoard } from "../../vault/vaultFiles";
import { snapshotOfText, type FileSnapshot } from "./fileSnapshot";
import { createGoneFiles, type GoneFile } from "./goneFiles";
import { createHandOver } from "./handOver";
import { checkShownFile, noteReadFile, takeSaveOutcome } from "./outsideEdits";
import { computePreviews, previewOfSummary, type BoardPreview } from "./previews";
import { createSaveSchedule } from "./saveSchedule";
import { createTabOperations } from "./tabOperations";
import { boardFileLabel, NO_VAULT_FOR_NEW_BOARD, saveFailedNotice, vaultAwayNotice } from "./saveNotices";
import { applySnapshot, currentSnapshot } from "./snapshotBridge";
import { createVaultPass } from "./vaultPass";
import * as vault from "./vaultPort";

export interface WorkspaceHooks {
  setShowHome: (show: boolean) => void;
  setPreviews: (p: Record<string, BoardPreview>) => void;
  /** A notice about a board file (where another program's text went). */
  notify?: (text: string) => void;
  /** The failed save's notice, kept until a save succeeds (null). */
  setSaveFailure?: (text: string | null) => void;
  /** An open board whose file another program deleted, with what the user can do (null: none). */
  setFileGone?: (gone: GoneFile | null) => void;
}

export { FILE_CEILING_MS, FILE_DELAY_MS, RETRY_MS, SNAPSHOT_DELAY_MS } from "./saveSchedule";
export { VAULT_PASS_GAP_MS } from "./vaultPass";

// eslint-disable-next-line max-lines-per-function -- one closure owns the vault path, the load guard and the save steps every operation reads
export function createWorkspace(hooks: WorkspaceHooks, clock: Clock = systemClock) {
  let vaultPath: string | null = null;
  /** While another board is being read, nothing is saved. */
  let loading = 0;
  /** A board shown empty because its file could not be read: not written until the graph
   *  changes, or (`untilRead`, the vault was away) until its file is read. */
  let blocked: { id: string; nodes: unknown; edges: unknown; untilRead?: boolean } | null = null;
  /** Boards made in this run whose file is not written yet; a vault pass keeps them. */
  const unwritten = new Set<string>();
  /** Boards written since the running pass began (one pass at a time): its scan may miss their files. */
  const writtenDuringPass = new Set<string>();
  /** Names not yet in the board's file; a vault pass keeps them. */
  const pendingNames = new Map<string, string>();
  /** The last board file write made, so the next one starts after it. */
  let writes: Promise<unknown> = Promise.resolve();
  /** Previews of the boards' files as the last scan found them. */
  let filePreviews: Record<string, BoardPreview> = {};
  /** The last save failed: the next change, the retry and the quit write again. */
  let saveFailing = false;
  /** The vault folder is not there (moved away, unmounted): saves wait for it. */
  let away = false;
  const notify = (text: string) => hooks.notify?.(text);
  const recordTexts = new vault.RecordTexts(); // a write builds only the records changed since the last

  const boards = () => useBoardStore.getState();
  const recordOf = (id: string): BoardMeta | undefined => boards().boards.find((b) => b.id === id);
  const gone = createGoneFiles((g) => hooks.setFileGone?.(g), () => boards().activeBoardId);

  const schedule = createSaveSchedule(clock, {
    snapshot() {
      if (loading > 0) return;
      const b = boards();
      if (b.activeBoardId && isBlocked(b.activeBoardId)) return;
      b.saveSnapshot(b.activeBoardId, currentSnapshot());
    },
    file: () => void writeActiveNow(),
    retry: () => void (writeActiveNow() ?? pass.run(clock.now())),
  });

  /** Saving cannot reach the vault folder: the notice says so, and saves are tried again until it is back. */
  function setAway(now: boolean) {
    // Looked for again until it is back, also with no board shown.
    if (now) schedule.retryLater();
    if (now === away) return;
    away = now;
    if (now) {
      hooks.setSaveFailure?.(vaultPath ? vaultAwayNotice(vaultPath) : null);
      return;
    }
    if (!saveFailing) hooks.setSaveFailure?.(null);
    // A board shown while the folder was away is read again now.
    const id = boards().activeBoardId;
    if (blocked?.untilRead && blocked.id === id) void showBoard(id, null);
    else void writeActiveNow();
  }

  async function failed(board: BoardMeta, folder: string, e: unknown) {
    saveFailing = true;
    schedule.retryLater();
    if (e instanceof vault.VaultAwayError || !(await vault.vaultFolderPresent(folder))) {
      away = true;
      hooks.setSaveFailure?.(vaultAwayNotice(folder));
    } else hooks.setSaveFailure?.(saveFailedNotice(boardFileLabel(vault.boardPathOf(board.id), board.name), e));
  }

  function isBlocked(id: string): boolean {
    if (!blocked || blocked.id !== id) return false;
    if (blocked.untilRead) return true;
    const g = useGraphStore.getState();
    if (g.nodes !== blocked.nodes || g.edges !== blocked.edges) {
      blocked = null;
      return false;
    }
    return true;
  }

  const handOver = createHandOver(clock, {
    current: activeToWrite,
    build: (board, snapshot) => vault.writeBoardFileInSlices(board, snapshot, { texts: recordTexts }),
    fileOf: (id) => (vaultPath && !gone.has(id) ? vault.boardFileState(vaultPath, id) : null),
  });

  async function writeFile(board: BoardMeta, snapshot: BoardSnapshot): Promise<boolean> {
    // A board whose file another program deleted waits for the user's choice.
    if (!vaultPath || gone.has(board.id)) return false;
    const folder = vaultPath;
    const at = handOver.seq;
    // Built in slices so the window keeps answering; writes reach the files in the order made.
    const write = async () =>
      vault.saveBoardFile(folder, board.id, handOver.writing(board.id, at, await vault.writeBoardFileInSlices(board, snapshot, { texts: recordTexts })), board.name);
    const done = writes.then(write, write);
    writes = done.catch(() => {});
    try {
      const outcome = await trackWrite(done);
      saveFailing = away = false;
      schedule.stopRetrying();
      hooks.setSaveFailure?.(null);
      if (outcome.kind === "gone") {
        // Deleted or renamed outside: nothing was written; the scan tells which.
        void pass.fileGone(board.id);
        return false;
      }
      handOver.written(board.id, at);
      unwritten.delete(board.id);
      writtenDuringPass.add(board.id);
      if (pendingNames.get(board.id) === board.name) pendingNames.delete(board.id);
      takeSaveOutcome(folder, board.id, outcome, notify);
      return true;
    } catch (e) {
      await failed(board, folder, e);
      return false;
    }
  }

  /** The shown board and its state, when they are to be written now. */
  function activeToWrite(): { board: BoardMeta; snapshot: BoardSnapshot } | null {
    const board = vaultPath && loading === 0 ? recordOf(boards().activeBoardId) : undefined;
    return board && !isBlocked(board.id) ? { board, snapshot: currentSnapshot() } : null;
  }

  /** The file step of the autosave, for the active board. */
  function writeActiveNow(): Promise<void> | null {
    const active = activeToWrite();
    if (!active) return null;
    const { board, snapshot } = active;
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
    schedule.cancel();
  }

  /** A watched value changed: the snapshot and file steps wait for the changes to settle. */
  function scheduleSave() {
    handOver.changed();
    schedule.changed(vaultPath !== null);
  }

  /** Writes the active board's pending change at once, before another board is shown. */
  function flushPending(): Promise<void> | null {
    const pending = schedule.cancel() || saveFailing || away;
    if (!pending) return null;
    return writeActiveNow();
  }

  async function readSnapshot(id: string): Promise<FileSnapshot> {
    if (!vaultPath) return { snapshot: null, unreadable: false };
    try {
      return snapshotOfText(await vault.readBoardFileText(vaultPath, id));
    } catch (e) {
      if (!(e instanceof vault.VaultAwayError)) throw e;
      setAway(true);
      return { snapshot: null, unreadable: true, away: true };
    }
  }

  function showFileSnapshot(id: string, result: FileSnapshot, blockIfUnreadable: boolean) {
    // Another switch happened meanwhile: that one shows its own board.
    if (boards().activeBoardId !== id) return;
    if (vaultPath) noteReadFile(vaultPath, id, notify);
    if (result.snapshot) boards().saveSnapshot(id, result.snapshot);
    applySnapshot(result.snapshot);
    if (result.unreadable || (!result.snapshot && blockIfUnreadable)) {
      const g = useGraphStore.getState();
      blocked = { id, nodes: g.nodes, edges: g.edges, untilRead: result.away };
    } else if (blocked?.id === id) blocked = null;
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

  const pass = createVaultPass(
    {
      vaultPath: () => vaultPath,
      // A board first written while the scan ran is missing from it, not gone.
      ours: (id) => unwritten.has(id) || writtenDuringPass.has(id),
      pendingNames,
      gone,
      begin: () => writtenDuringPass.clear(),
      noteScan,
      setAway,
      async showInstead(id, snapshot) {
        cancelTimers();
        useGraphStore.getState().clearUndoHistory();
        if (id) await showBoard(id, snapshot, { blockIfUnreadable: true });
        else {
          applySnapshot(null);
          hooks.setShowHome(true);
        }
      },
      followed(ids) {
        if (ids.includes(boards().activeBoardId)) void writeActiveNow();
      },
    },
    clock,
  );

  /** The user's answer to an outside delete: the board written again where its file was. */
  async function rewriteGone(id: string) {
    const rel = gone.pathOf(id);
    gone.unmark(id);
    if (vaultPath && rel) vault.restoreBoardPath(vaultPath, id, rel);
    if (boards().activeBoardId === id) {
      await writeActiveNow();
      return;
    }
    const board = recordOf(id);
    const snap = boards().snapshots[id];
    if (board && snap) await writeFile(board, snap);
  }

  /** The other answer: the board leaves the window and the list (it has no file any more). */
  async function closeGone(id: string) {
    gone.unmark(id);
    await deleteBoard(id);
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
    /** A save failed or the vault folder is away: a quit offers another folder. */
    get saveFailing() {
      return saveFailing || away;
    },
    scheduleSave,
    flushPending,
    /** The window came back: a waiting change is written; else the shown board's file is compared with what was last seen. */
    checkActiveFile: () =>
      flushPending() ?? (vaultPath && !loading ? checkShownFile(vaultPath, boards().activeBoardId, notify, (id) => void pass.fileGone(id)) : null),
    cancelTimers,
    showBoard,
    showBoardFromText,
    readSnapshot,
    ...createTabOperations({ flushPending, showBoard, setShowHome: hooks.setShowHome }),
    deleteBoard,
    createBoard,
    duplicateBoard,
    renameBoard,
    noteScan,
    vaultPass: (now?: number) => pass.run(now),
    rewriteGone,
    closeGone,
  };
}

export type Workspace = ReturnType<typeof createWorkspace>;
