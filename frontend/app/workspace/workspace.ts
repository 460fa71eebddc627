// The workspace's board operations and its saving: what the root does when a board is opened,
// closed, created, deleted, renamed or duplicated, and how the active board reaches its file.
// One instance lives with the root; its parts share one state record (./workspaceState).
import { useBoardStore } from "../../session/boardStore";
import { useGraphStore } from "../../graph/graphStore";
import type { BoardKind, BoardMeta, BoardSnapshot } from "../../model/types";
import type { Clock } from "../../session/recording/clock";
import type { ScannedBoard } from "../../vault/vaultFiles";
import { createActiveSave } from "./activeSave";
import { createBoardOperations } from "./boardOperations";
import { createBoardWriter, createWriteQueue } from "./boardWriter";
import { createFileSnapshots, type FileSnapshot } from "./fileSnapshots";
import { createGoneFiles, type GoneFile, type GoneFiles } from "./goneFiles";
import { createHandOver, type HandOverSteps } from "./handOver";
import { checkShownFile } from "./outsideEdits";
import { computePreviews, filePreviewsOf, type BoardPreview } from "./previews";
import { createSaveHealth } from "./saveHealth";
import { createSaveSchedule } from "./saveSchedule";
import { applySnapshot } from "./snapshotBridge";
import { createTabOperations } from "./tabOperations";
import { createVaultPass } from "./vaultPass";
import * as vault from "./vaultPort";
import { createWorkspaceRecord, isOurs, type WorkspaceRecord } from "./workspaceState";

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

/** What the root and the views do with the workspace. */
export interface Workspace {
  readonly vaultPath: string | null;
  setVaultPath(path: string | null): void;
  /** A board is being read from its file: nothing is saved meanwhile. */
  readonly isLoading: boolean;
  /** A save failed or the vault folder is away: a quit offers another folder. */
  readonly saveFailing: boolean;
  /** A watched value changed: the snapshot and file steps wait for the changes to settle. */
  scheduleSave(): void;
  /** Writes the active board's pending change at once; null when nothing waits. */
  flushPending(): Promise<void> | null;
  /** The window came back: a waiting change is written; else the shown board's file is compared with what was last seen. */
  checkActiveFile(): Promise<void> | null;
  cancelTimers(): void;
  /** Shows a board: its snapshot, else its file, else empty. */
  showBoard(id: string, inMemory: BoardSnapshot | null): Promise<void>;
  /** Shows the active board from its file's text, read already. */
  showBoardFromText(id: string, text: string | null): void;
  readSnapshot(id: string): Promise<FileSnapshot>;
  openBoard(id: string): Promise<void>;
  closeTab(id: string): Promise<void>;
  closeOthers(id: string): Promise<void>;
  closeAll(): void;
  deleteBoard(id: string): Promise<void>;
  /** The new board, shown; null when no vault folder is open to keep it. */
  createBoard(kind: BoardKind): Promise<BoardMeta | null>;
  duplicateBoard(id: string): Promise<BoardMeta>;
  renameBoard(id: string, name: string): Promise<void>;
  /** Takes what a scan found in the files for the boards' previews, and shows them. */
  noteScan(scanned: readonly ScannedBoard[]): void;
  /** Follows the vault outside the program (on focus); `now` is when the focus came. */
  vaultPass(now?: number): Promise<void>;
  /** The user's answer to an outside delete: the board written again where its file was. */
  rewriteGone(id: string): Promise<void>;
  /** The other answer: the board leaves the window and the list. */
  closeGone(id: string): Promise<void>;
}

export { FILE_CEILING_MS, FILE_DELAY_MS, RETRY_MS, SNAPSHOT_DELAY_MS } from "./saveSchedule";
export { VAULT_PASS_GAP_MS } from "./vaultPass";

const boards = () => useBoardStore.getState();

/** Takes what a scan found in the files for the boards' previews, and shows them. */
function publishScan(record: WorkspaceRecord, hooks: WorkspaceHooks, scanned: readonly ScannedBoard[]) {
  record.send({ type: "files-scanned", previews: filePreviewsOf(scanned) });
  const s = boards();
  hooks.setPreviews(computePreviews(s.boards, s.snapshots, s.activeBoardId, null, record.get().filePreviews));
}

/** The board file writes, and the shell's copy of the shown board's next text; both build the
 *  text from the same records' texts, so each builds only what changed. */
function createWritesAndHandOver(clock: Clock, record: WorkspaceRecord, gone: GoneFiles, current: HandOverSteps["current"]) {
  const texts = new vault.RecordTexts();
  const handOver = createHandOver(clock, {
    current,
    build: (board, snapshot) => vault.writeBoardFileInSlices(board, snapshot, { texts }),
    fileOf(id) {
      const folder = record.get().vaultPath;
      return folder && !gone.has(id) ? vault.boardFileState(folder, id) : null;
    },
  });
  return { queue: createWriteQueue(texts), handOver };
}

/** The workspace on `clock`: every timer it sets is the clock's. */
export function createWorkspace(hooks: WorkspaceHooks, clock: Clock): Workspace {
  const record = createWorkspaceRecord();
  const notify = (text: string) => hooks.notify?.(text);
  const gone = createGoneFiles((g) => hooks.setFileGone?.(g), () => boards().activeBoardId);
  // The parts call each other only from timers and events, after all of them exist.
  const schedule = createSaveSchedule(clock, {
    snapshot: () => save.storeSnapshot(),
    file: () => void save.writeActiveNow(),
    retry: () => void (save.writeActiveNow() ?? pass.run(clock.now())),
  });
  const health = createSaveHealth({
    record,
    schedule,
    setSaveFailure: (text) => hooks.setSaveFailure?.(text),
    back() {
      // A board shown while the folder was away is read again now.
      const id = boards().activeBoardId;
      const held = record.get().held;
      if (held?.untilRead && held.id === id) void files.show(id, null);
      else void save.writeActiveNow();
    },
  });
  const files = createFileSnapshots({ record, notify, vaultAway: () => health.setAway(true) });
  const { queue, handOver } = createWritesAndHandOver(clock, record, gone, () => save.activeToWrite());
  const writer = createBoardWriter({ record, queue, gone, health, notify, fileGone: (id) => void pass.fileGone(id), handOver });
  const save = createActiveSave({ record, schedule, files, writer, setPreviews: hooks.setPreviews, changed: () => handOver.changed() });
  const ops = createBoardOperations({ record, files, writer, save, gone, setShowHome: hooks.setShowHome, notify });
  const showBoard = (id: string, inMemory: BoardSnapshot | null) => files.show(id, inMemory);

  const noteScan = (scanned: readonly ScannedBoard[]) => publishScan(record, hooks, scanned);

  function checkActive(): Promise<void> | null {
    const { vaultPath, reading } = record.get();
    if (!vaultPath || reading > 0) return null;
    return checkShownFile(vaultPath, boards().activeBoardId, notify, (id) => void pass.fileGone(id));
  }

  const pass = createVaultPass(
    {
      vaultPath: () => record.get().vaultPath,
      // A board first written while the scan ran is missing from it, not gone.
      ours: (id) => isOurs(record.get(), id),
      pendingNames: () => record.get().pendingNames,
      gone,
      begin: () => record.send({ type: "pass-began" }),
      noteScan,
      setAway: health.setAway,
      async showInstead(id, snapshot) {
        save.cancelTimers();
        useGraphStore.getState().clearUndoHistory();
        if (id) await files.show(id, snapshot, { holdIfUnreadable: true });
        else {
          applySnapshot(null);
          hooks.setShowHome(true);
        }
      },
      followed(ids) {
        if (ids.includes(boards().activeBoardId)) void save.writeActiveNow();
      },
    },
    clock,
  );

  return {
    get vaultPath() {
      return record.get().vaultPath;
    },
    setVaultPath: (path) => record.send({ type: "vault-folder-set", path }),
    get isLoading() {
      return record.get().reading > 0;
    },
    get saveFailing() {
      return record.get().saveFailing || record.get().away;
    },
    scheduleSave: save.scheduleSave,
    flushPending: save.flushPending,
    checkActiveFile: () => save.flushPending() ?? checkActive(),
    cancelTimers: save.cancelTimers,
    showBoard,
    showBoardFromText: files.showFromText,
    readSnapshot: files.read,
    ...createTabOperations({ flushPending: save.flushPending, showBoard, setShowHome: hooks.setShowHome }),
    ...ops,
    noteScan,
    vaultPass: (now) => pass.run(now),
  };
}
