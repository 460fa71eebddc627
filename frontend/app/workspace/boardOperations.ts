// The board operations beside the tabs: create, delete, duplicate and rename a board, and the
// two answers to a board whose file another program deleted.
import { emptySnapshot } from "../../model/boards";
import { useBoardStore } from "../../session/boardStore";
import { useGraphStore } from "../../graph/graphStore";
import type { BoardKind, BoardMeta, BoardSnapshot } from "../../model/types";
import type { BoardWriter } from "./boardWriter";
import type { FileSnapshots } from "./fileSnapshots";
import type { GoneFiles } from "./goneFiles";
import { NO_VAULT_FOR_NEW_BOARD } from "./saveNotices";
import { applySnapshot, currentSnapshot } from "./snapshotBridge";
import type { WorkspaceRecord } from "./workspaceState";
import * as vault from "./vaultPort";

/** The active board's autosave, as the operations need it. */
export interface ActiveSave {
  /** Writes the waiting change at once; null when nothing waits. */
  flushPending(): Promise<void> | null;
  cancelTimers(): void;
  scheduleSave(): void;
  writeActiveNow(): Promise<void> | null;
}

export interface BoardOperationsDeps {
  record: WorkspaceRecord;
  files: FileSnapshots;
  writer: BoardWriter;
  save: ActiveSave;
  gone: GoneFiles;
  setShowHome(show: boolean): void;
  notify(text: string): void;
}

export interface BoardOperations {
  deleteBoard(id: string): Promise<void>;
  /** The new board, shown; null when no vault folder is open to keep it. */
  createBoard(kind: BoardKind): Promise<BoardMeta | null>;
  duplicateBoard(id: string): Promise<BoardMeta>;
  renameBoard(id: string, name: string): Promise<void>;
  /** The user's answer to an outside delete: the board written again where its file was. */
  rewriteGone(id: string): Promise<void>;
  /** The other answer: the board leaves the window and the list (it has no file any more). */
  closeGone(id: string): Promise<void>;
}

const boards = () => useBoardStore.getState();
const recordOf = (id: string): BoardMeta | undefined => boards().boards.find((b) => b.id === id);

/** The two answers to a board whose file another program deleted. */
function goneAnswers(deps: BoardOperationsDeps, deleteBoard: (id: string) => Promise<void>): Pick<BoardOperations, "rewriteGone" | "closeGone"> {
  return {
    async rewriteGone(id) {
      const rel = deps.gone.pathOf(id);
      deps.gone.unmark(id);
      const folder = deps.record.get().vaultPath;
      if (folder && rel) vault.restoreBoardPath(folder, id, rel);
      if (boards().activeBoardId === id) {
        await deps.save.writeActiveNow();
        return;
      }
      const board = recordOf(id);
      const snap = boards().snapshots[id];
      if (board && snap) await deps.writer.write(board, snap);
    },
    async closeGone(id) {
      deps.gone.unmark(id);
      await deleteBoard(id);
    },
  };
}

export function createBoardOperations(deps: BoardOperationsDeps): BoardOperations {
  const { record, files, writer, save } = deps;
  const vaultPath = () => record.get().vaultPath;
  const snapshotOf = async (id: string): Promise<BoardSnapshot | null> => (await files.read(id).catch(() => ({ snapshot: null }))).snapshot;

  async function deleteBoard(id: string) {
    const b = boards();
    if (b.activeBoardId !== id) {
      if (b.activeBoardId) b.saveSnapshot(b.activeBoardId, currentSnapshot());
      void save.flushPending();
    } else save.cancelTimers();
    const before = b.activeBoardId;
    const res = boards().deleteBoard(id);
    record.send({ type: "board-dropped", id });
    if (before === id) {
      useGraphStore.getState().clearUndoHistory();
      if (res.newActiveBoardId) await files.show(res.newActiveBoardId, res.snapshot);
      else {
        applySnapshot(null);
        deps.setShowHome(true);
      }
    }
    const folder = vaultPath();
    if (folder) await vault.moveToTrash(folder, id).catch(() => {});
  }

  return {
    deleteBoard,
    async createBoard(kind) {
      // With no vault folder open its edits would be kept nowhere: the home view offers the choice.
      if (!vaultPath()) {
        deps.setShowHome(true);
        deps.notify(NO_VAULT_FOR_NEW_BOARD);
        return null;
      }
      void save.flushPending();
      useGraphStore.getState().clearUndoHistory();
      const { board, snapshot } = boards().createBoard(currentSnapshot(), kind);
      record.send({ type: "board-made", id: board.id });
      applySnapshot(snapshot);
      deps.setShowHome(false);
      return board;
    },
    async duplicateBoard(id) {
      const b = boards();
      if (b.activeBoardId !== id && !b.snapshots[id]) {
        const snapshot = await snapshotOf(id);
        if (snapshot) boards().saveSnapshot(id, snapshot);
      }
      const copy = boards().duplicateBoard(id, currentSnapshot());
      record.send({ type: "board-made", id: copy.id });
      await writer.write(copy, boards().snapshots[copy.id] ?? emptySnapshot());
      return copy;
    },
    async renameBoard(id, name) {
      const trimmed = name.trim();
      if (!trimmed) return;
      boards().renameBoard(id, trimmed);
      record.send({ type: "board-renamed", id, name: trimmed });
      if (boards().activeBoardId === id) {
        save.scheduleSave();
        return;
      }
      // A board that is not shown gets its new title in its file at once.
      const board = recordOf(id);
      if (!board) return;
      const snap = boards().snapshots[id] ?? (await snapshotOf(id));
      if (snap) await writer.write(board, snap);
    },
    ...goneAnswers(deps, deleteBoard),
  };
}
