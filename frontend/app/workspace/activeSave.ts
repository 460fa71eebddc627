// The active board's autosave: its snapshot and its file once the changes settle, then the open
// tabs and the home view's previews; nothing while a board is being read or is held back.
import { useBoardStore } from "../../session/boardStore";
import type { BoardMeta, BoardSnapshot } from "../../model/types";
import type { ActiveSave } from "./boardOperations";
import type { BoardWriter } from "./boardWriter";
import type { FileSnapshots } from "./fileSnapshots";
import { computePreviews, type BoardPreview } from "./previews";
import type { SaveSchedule } from "./saveSchedule";
import { currentSnapshot } from "./snapshotBridge";
import type { WorkspaceRecord } from "./workspaceState";
import * as vault from "./vaultPort";

export interface ActiveSaveDeps {
  record: WorkspaceRecord;
  schedule: SaveSchedule;
  files: Pick<FileSnapshots, "isHeld">;
  writer: BoardWriter;
  setPreviews(previews: Record<string, BoardPreview>): void;
  /** Told of each change before the save steps wait for the changes to settle. */
  changed?: () => void;
}

export interface ActiveSaveSteps extends ActiveSave {
  /** The snapshot step: the active board's state stored in the board store. */
  storeSnapshot(): void;
  /** The shown board and the state its file would get now; null: nothing is written now. */
  activeToWrite(): { board: BoardMeta; snapshot: BoardSnapshot } | null;
}

const boards = () => useBoardStore.getState();
const recordOf = (id: string): BoardMeta | undefined => boards().boards.find((b) => b.id === id);

export function createActiveSave(deps: ActiveSaveDeps): ActiveSaveSteps {
  const { record, schedule, files } = deps;

  /** The shown board and its state, when they are to be written now. */
  function activeToWrite(): { board: BoardMeta; snapshot: BoardSnapshot } | null {
    const s = record.get();
    if (!s.vaultPath || s.reading > 0) return null;
    const board = recordOf(boards().activeBoardId);
    return board && !files.isHeld(board.id) ? { board, snapshot: currentSnapshot() } : null;
  }

  /** The file step of the autosave, for the active board. */
  function writeActiveNow(): Promise<void> | null {
    const active = activeToWrite();
    if (!active) return null;
    const { board, snapshot } = active;
    return deps.writer.write(board, snapshot).then(() => {
      try {
        const b = boards();
        if (b.activeBoardId) vault.saveWorkspace({ openTabIds: b.openTabIds, activeBoardId: b.activeBoardId });
        deps.setPreviews(computePreviews(b.boards, b.snapshots, board.id, snapshot, record.get().filePreviews));
      } catch {
        // The next change tries again.
      }
    });
  }

  return {
    writeActiveNow,
    activeToWrite,
    storeSnapshot() {
      if (record.get().reading > 0) return;
      const b = boards();
      if (b.activeBoardId && files.isHeld(b.activeBoardId)) return;
      b.saveSnapshot(b.activeBoardId, currentSnapshot());
    },
    /** A watched value changed: the snapshot and file steps wait for the changes to settle. */
    scheduleSave() {
      deps.changed?.();
      schedule.changed(record.get().vaultPath !== null);
    },
    cancelTimers: () => void schedule.cancel(),
    /** Writes the active board's pending change at once, before another board is shown. */
    flushPending() {
      const s = record.get();
      const pending = schedule.cancel() || s.saveFailing || s.away;
      return pending ? writeActiveNow() : null;
    },
  };
}
