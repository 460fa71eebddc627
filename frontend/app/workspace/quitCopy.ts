// The active board's file written into a folder the user chose, when its own save failed and
// the program is about to end.
import { exists, writeTextFile } from "../../platform/fs";
import { join } from "../../platform/path";
import { useBoardStore } from "../../session/boardStore";
import { slugifyTitle } from "../../vault/naming";
import { currentSnapshot } from "./snapshotBridge";
import { writeBoardFileInSlices } from "./vaultPort";

/** Writes the active board under a free name in `folder`; gives the path written, null without a board. */
export async function saveActiveBoardInto(folder: string): Promise<string | null> {
  const s = useBoardStore.getState();
  const board = s.boards.find((b) => b.id === s.activeBoardId);
  if (!board) return null;
  const text = await writeBoardFileInSlices(board, currentSnapshot());
  const base = slugifyTitle(board.name);
  for (let n = 1; ; n++) {
    const path = join(folder, n === 1 ? `${base}.md` : `${base}-${n}.md`);
    if (await exists(path)) continue;
    await writeTextFile(path, text);
    return path;
  }
}
