// Start-up migrations from two older layouts: boards named by id and listed in
// "index.json", and, older still, every board inside local storage.
import { isBoardId } from "../model/ids";
import type { BoardSnapshot } from "../model/types";
import { exists, readDir, readTextFile, remove, rename } from "../platform/fs";
import { join } from "../platform/path";
import { parseFrontMatter, writeBoardFile } from "./boardFile";
import { slugifyTitle, uniqueFileName } from "./naming";
import { saveWorkspace } from "./vaultFolder";
import { boardPathOf, saveBoardFile, setBoardPath, walkVault } from "./vaultFiles";

export const INDEX_FILE = "index.json";
export const LEGACY_BOARDS_KEY = "tessivo-boards-v1";

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const isStringList = (v: unknown): v is string[] => Array.isArray(v) && v.every((x) => typeof x === "string");

/**
 * Renames "<id>.md" files listed in "index.json" after their board names and removes
 * the index. True when an index was found and handled. Only ids of the board id form
 * are used, so the index cannot name a path of its own.
 */
export async function migrateIndexJson(vault: string): Promise<boolean> {
  const indexPath = join(vault, INDEX_FILE);
  if (!(await exists(indexPath))) return false;
  let index: unknown;
  try {
    index = JSON.parse(await readTextFile(indexPath));
  } catch {
    return false;
  }
  if (!isObject(index)) return false;
  if (isStringList(index.openTabIds) && typeof index.activeBoardId === "string") {
    saveWorkspace({ openTabIds: index.openTabIds, activeBoardId: index.activeBoardId });
  }
  if (Array.isArray(index.boards)) {
    const taken = new Set<string>();
    try {
      for (const e of await readDir(vault)) if (e.name.endsWith(".md")) taken.add(e.name);
    } catch {
      // An unreadable root leaves nothing to rename.
    }
    for (const board of index.boards) {
      if (!isObject(board) || !isBoardId(board.id)) continue;
      const oldName = `${board.id}.md`;
      if (!taken.has(oldName)) continue;
      const next = uniqueFileName(slugifyTitle(typeof board.name === "string" ? board.name : ""), taken);
      try {
        await rename(join(vault, oldName), join(vault, next));
        taken.delete(oldName);
        taken.add(next);
        setBoardPath(board.id, next);
      } catch {
        setBoardPath(board.id, oldName);
      }
    }
  }
  try {
    await remove(indexPath);
  } catch {
    // A leftover index is read again next time; its renames are done.
  }
  return true;
}

/** Records the paths of the board files already in the vault, by their front-matter ids. */
async function learnExistingIds(vault: string): Promise<void> {
  for (const f of await walkVault(vault)) {
    const rel = f.folder === "" ? f.name : `${f.folder}/${f.name}`;
    try {
      const fm = parseFrontMatter(await readTextFile(join(vault, rel)));
      const id = fm?.fields["tessivo-id"];
      if (id && fm.fields["tessivo-kind"] && !boardPathOf(id)) setBoardPath(id, rel);
    } catch {
      // Unreadable files are left to the scan.
    }
  }
}

function legacySnapshot(v: unknown): BoardSnapshot {
  const s = isObject(v) ? v : {};
  const snapshot: BoardSnapshot = {
    nodes: Array.isArray(s.nodes) ? (s.nodes as BoardSnapshot["nodes"]) : [],
    edges: Array.isArray(s.edges) ? (s.edges as BoardSnapshot["edges"]) : [],
    entries: Array.isArray(s.entries) ? (s.entries as BoardSnapshot["entries"]) : [],
    logIdToNodeId: isObject(s.logIdToNodeId) ? (s.logIdToNodeId as Record<string, string>) : {},
    rawSegments: Array.isArray(s.rawSegments) ? (s.rawSegments as BoardSnapshot["rawSegments"]) : [],
    hasStartedRecording: s.hasStartedRecording === true,
  };
  if (isObject(s.transcript)) snapshot.transcript = s.transcript as unknown as BoardSnapshot["transcript"];
  return snapshot;
}

/** Whether local storage still holds boards of the oldest layout (the migration has work to do). */
export function hasLocalStorageBoards(): boolean {
  try {
    return !!localStorage.getItem(LEGACY_BOARDS_KEY);
  } catch {
    return false;
  }
}

/**
 * Writes every board kept in local storage under "tessivo-boards-v1" as a file, skipping
 * boards that already have one, and removes the key once every board is in the vault.
 * A board that fails is retried at the next start; the others go on.
 */
export async function migrateLocalStorageBoards(vault: string): Promise<void> {
  let text: string | null;
  try {
    text = localStorage.getItem(LEGACY_BOARDS_KEY);
  } catch {
    return;
  }
  if (!text) return;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return;
  }
  const state = isObject(parsed) && isObject(parsed.state) ? parsed.state : null;
  const boards = state && Array.isArray(state.boards) ? state.boards.filter(isObject) : [];
  if (!state || boards.length === 0) return;
  const snapshots = isObject(state.snapshots) ? state.snapshots : {};

  await learnExistingIds(vault);
  let failed = false;
  for (const b of boards) {
    const id = b.id;
    if (typeof id !== "string" || id === "") continue;
    if (boardPathOf(id)) continue;
    try {
      const name = typeof b.name === "string" ? b.name : "";
      const record = {
        id,
        name,
        kind: typeof b.kind === "string" && b.kind !== "" ? b.kind : "board",
        emoji: typeof b.emoji === "string" ? b.emoji : undefined,
        createdAt: typeof b.createdAt === "number" ? b.createdAt : Date.now(),
      };
      await saveBoardFile(vault, id, writeBoardFile(record, legacySnapshot(snapshots[id])), name);
    } catch {
      failed = true;
    }
  }
  const first = boards.find((b) => typeof b.id === "string")?.id as string | undefined;
  const active = typeof state.activeBoardId === "string" && state.activeBoardId !== "" ? state.activeBoardId : first;
  if (active) saveWorkspace({ openTabIds: [active], activeBoardId: active });
  if (failed) return;
  try {
    localStorage.removeItem(LEGACY_BOARDS_KEY);
  } catch {
    // Removed at a later start; the boards already written are skipped then.
  }
}
