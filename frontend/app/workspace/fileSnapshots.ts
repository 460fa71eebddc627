// A board shown from its file: read, stored as the board's snapshot and shown; a file that
// holds no readable state shows the board empty and holds it back from its file, so the
// empty board is never written over what the file holds.
import { useBoardStore } from "../../session/boardStore";
import { useGraphStore } from "../../graph/graphStore";
import type { BoardSnapshot } from "../../model/types";
import { noteReadFile, type Notify } from "./outsideEdits";
import { applySnapshot } from "./snapshotBridge";
import { heldNow, type WorkspaceRecord } from "./workspaceState";
import * as vault from "./vaultPort";

/** A board's state as its file gave it; `unreadable` when the file holds no readable state,
 *  `away` when the vault folder was out of reach. */
export interface FileSnapshot {
  snapshot: BoardSnapshot | null;
  unreadable: boolean;
  away?: boolean;
}

/** A board's state in its file's text (null: no file). */
export function snapshotOfText(text: string | null): FileSnapshot {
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

export interface FileSnapshotsDeps {
  record: WorkspaceRecord;
  notify: Notify;
  /** The vault folder was out of reach. */
  vaultAway(): void;
}

export interface FileSnapshots {
  /** The board's state from its file. */
  read(id: string): Promise<FileSnapshot>;
  /** Shows a board: its snapshot, else its file, else empty. Nothing is saved meanwhile. */
  show(id: string, inMemory: BoardSnapshot | null, options?: { holdIfUnreadable?: boolean }): Promise<void>;
  /** Shows the active board from its file's text, read already (start-up reads it ahead). */
  showFromText(id: string, text: string | null): void;
  /** Whether the board's file must not be written now. */
  isHeld(id: string): boolean;
}

const boards = () => useBoardStore.getState();

export function createFileSnapshots(deps: FileSnapshotsDeps): FileSnapshots {
  const { record } = deps;

  async function read(id: string): Promise<FileSnapshot> {
    const folder = record.get().vaultPath;
    if (!folder) return { snapshot: null, unreadable: false };
    try {
      return snapshotOfText(await vault.readBoardFileText(folder, id));
    } catch (e) {
      if (!(e instanceof vault.VaultAwayError)) throw e;
      deps.vaultAway();
      return { snapshot: null, unreadable: true, away: true };
    }
  }

  function showRead(id: string, result: FileSnapshot, holdIfUnreadable: boolean) {
    // Another switch happened meanwhile: that one shows its own board.
    if (boards().activeBoardId !== id) return;
    const folder = record.get().vaultPath;
    if (folder) noteReadFile(folder, id, deps.notify);
    if (result.snapshot) boards().saveSnapshot(id, result.snapshot);
    applySnapshot(result.snapshot);
    const hold = result.unreadable || (!result.snapshot && holdIfUnreadable);
    const g = useGraphStore.getState();
    record.send({ type: "file-shown", id, held: hold ? { id, nodes: g.nodes, edges: g.edges, untilRead: !!result.away } : null });
  }

  return {
    read,
    async show(id, inMemory, options = {}) {
      if (inMemory) {
        applySnapshot(inMemory);
        return;
      }
      record.send({ type: "read-began" });
      try {
        let result: FileSnapshot;
        try {
          result = await read(id);
        } catch {
          result = { snapshot: null, unreadable: true };
        }
        showRead(id, result, !!options.holdIfUnreadable);
      } finally {
        record.send({ type: "read-ended" });
      }
    },
    showFromText(id, text) {
      showRead(id, record.get().vaultPath ? snapshotOfText(text) : { snapshot: null, unreadable: false }, false);
    },
    isHeld(id) {
      const { held, lift } = heldNow(record.get(), id, useGraphStore.getState());
      if (lift) record.send({ type: "hold-lifted" });
      return held;
    },
  };
}
