// A vault scan taken into the board store's state: the boards the files list, the boards of
// this run not written yet, and the tabs and active board that remain. Pure.
import type { BoardMeta, BoardSnapshot } from "../../model/types";
import type { ScannedBoard } from "./vaultPort";

interface BoardsState {
  boards: BoardMeta[];
  openTabIds: string[];
  snapshots: Record<string, BoardSnapshot>;
  activeBoardId: string;
}

export interface MergedScan {
  allBoards: BoardMeta[];
  openTabIds: string[];
  snapshots: Record<string, BoardSnapshot>;
  activeBoardId: string;
  /** The active board's file is gone: another board is shown. */
  activeRemoved: boolean;
}

/** The state after a scan; null when the scan changes nothing. `ours`: boards of this run whose
 *  file the scan may have missed; `pendingNames`: names not in their files yet. */
export function mergeScan(
  s: BoardsState,
  scanned: readonly ScannedBoard[],
  ours: (id: string) => boolean,
  pendingNames: ReadonlyMap<string, string>,
): MergedScan | null {
  const scannedIds = new Set(scanned.map((x) => x.id));
  const kept = s.boards.filter((b) => !scannedIds.has(b.id) && ours(b.id));
  const removed = s.boards.filter((b) => !scannedIds.has(b.id) && !ours(b.id)).map((b) => b.id);
  const records: BoardMeta[] = scanned.map((x) => {
    const r: BoardMeta = { id: x.id, name: pendingNames.get(x.id) ?? x.name, kind: x.kind, createdAt: x.createdAt, updatedAt: x.updatedAt };
    if (x.emoji) r.emoji = x.emoji;
    return r;
  });
  const byId = new Map(s.boards.map((b) => [b.id, b]));
  const changed =
    removed.length > 0 ||
    records.some((r) => {
      const o = byId.get(r.id);
      return !o || o.name !== r.name || o.updatedAt !== r.updatedAt || o.emoji !== r.emoji;
    });
  if (!changed) return null;
  const allBoards = [...records, ...kept];
  const listed = new Set(allBoards.map((b) => b.id));
  const openTabIds = s.openTabIds.filter((t) => listed.has(t));
  const snapshots = { ...s.snapshots };
  for (const id of removed) delete snapshots[id];
  const activeRemoved = !!s.activeBoardId && !listed.has(s.activeBoardId);
  let activeBoardId = s.activeBoardId;
  if (activeRemoved) activeBoardId = openTabIds[0] ?? allBoards[0]?.id ?? "";
  if (activeRemoved && activeBoardId && !openTabIds.includes(activeBoardId)) openTabIds.push(activeBoardId);
  return { allBoards, openTabIds, snapshots, activeBoardId, activeRemoved };
}
