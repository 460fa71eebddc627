// A board's state as its file's text gives it, or why the file gives none.
import type { BoardSnapshot } from "../../model/types";
import { readBoardFile } from "./vaultPort";

/** A board's state as its file gave it; `unreadable` when the file holds no readable state,
 *  `away` when the vault folder was out of reach. */
export type FileSnapshot = { snapshot: BoardSnapshot | null; unreadable: boolean; away?: boolean };

/** A board's state in its file's text (null: no file). */
export function snapshotOfText(text: string | null): FileSnapshot {
  if (text === null) return { snapshot: null, unreadable: false };
  try {
    const read = readBoardFile(text);
    // A file without a readable data block is not this board's state.
    if (read?.hasData) return { snapshot: read.snapshot, unreadable: false };
  } catch {
    // As unreadable as a file without data.
  }
  return { snapshot: null, unreadable: true };
}
