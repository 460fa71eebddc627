// Board files in the vault: the scan, the path map, saving with rename, the trash.
// No board file is lost: a file holding what a write would not give back is copied byte for
// byte into the trash as it is written over (./guardedWrite), renames move the file before
// writing, and the trash copy exists before a board file is removed.
import { exists, readDir, readFile, remove, rename, writeFile, type DirEntry } from "../platform/fs";
import { invoke } from "../platform/ipc";
import { basename, join } from "../platform/path";
import { parseFrontMatter, parseTime } from "./boardFile";
import {
  TRASH_FOLDER,
  checkBoardText,
  expectNoFile,
  forgetKnown,
  freeTrashPath,
  holdsOthersText,
  knownState,
  moveKnown,
  readKnownText,
  resetKnownFilesForTesting,
  writeBoardText,
  type SaveOutcome,
} from "./guardedWrite";
import {
  fileNameFitsBase,
  folderOf,
  isLegacyFileName,
  joinRel,
  slugifyTitle,
  trashStamp,
  uniqueFileName,
} from "./naming";

export { TRASH_FOLDER, type SaveOutcome } from "./guardedWrite";
export const VAULT_SKIP_NAMES: ReadonlySet<string> = new Set([".trash", ".git", "node_modules", ".DS_Store"]);
export const TRASH_MAX_AGE_MS = 2_592_000_000;

/** What a board file holds for the home view, as the native scan reads it: the number of nodes
 *  it counts, the raw labels of the first five labelled ones, the start of the minutes text. */
export interface BoardFileSummary {
  nodeCount: number;
  labels: string[];
  minutes?: string;
}

export interface ScannedBoard {
  id: string;
  name: string;
  kind: string;
  emoji?: string;
  createdAt: number;
  updatedAt: number;
  relPath: string;
  summary: BoardFileSummary;
}

/** One ".md" file of the vault as the native scan lists it; `head` is its front matter block
 *  (null when it has none or cannot be read). */
export interface ScannedFile {
  folder: string;
  name: string;
  head: string | null;
  preview: BoardFileSummary | null;
}

/** The vault's ".md" files (root and direct sub-folders, listing order), read by the shell,
 *  which sends only front matter and previews and reads again only files that changed. */
export const scanBoardFiles = (vault: string) =>
  invoke<ScannedFile[]>("scan_board_files", { path: vault, skipNames: [...VAULT_SKIP_NAMES] });

/** Board id → file path relative to the vault. */
let boardPaths = new Map<string, string>();
/** Board id → the file-name base of the board's name when its path was last found or chosen: a
 *  file renamed by another program keeps its name until the board's own name changes. */
let pathBases = new Map<string, string>();
let scansRunning = 0;
/** Path changes made while a scan runs; applied over its result so they are not lost. */
const changedDuringScan = new Map<string, string | null>();

function recordPath(id: string, rel: string | null, base?: string): void {
  if (rel === null) boardPaths.delete(id);
  else boardPaths.set(id, rel);
  if (base !== undefined) pathBases.set(id, base);
  else if (rel === null) pathBases.delete(id);
  if (scansRunning > 0) changedDuringScan.set(id, rel);
}

/** The vault folder is where it was (false: moved away, unmounted, or being replaced). */
export async function vaultFolderPresent(vault: string): Promise<boolean> {
  try {
    return await exists(vault);
  } catch {
    return false;
  }
}

/** The vault folder is not there: nothing in it can be read, written or taken as gone. */
export class VaultAwayError extends Error {
  constructor(readonly vault: string) {
    super(`${vault}: No such file or directory`);
  }
}

/** The board's file relative to the vault, or null. */
export function boardPathOf(id: string): string | null {
  return boardPaths.get(id) ?? null;
}

/** Records where a board's file is (the migrations use it before the first scan). */
export function setBoardPath(id: string, relPath: string): void {
  recordPath(id, relPath);
}

async function listQuietly(path: string): Promise<DirEntry[]> {
  try {
    return await readDir(path);
  } catch {
    return [];
  }
}

const isMarkdownFile = (e: DirEntry) => !e.isDirectory && e.name.endsWith(".md");

/** Board file candidates: ".md" files of the root and of its direct sub-folders, in listing order. */
export async function walkVault(vault: string): Promise<{ folder: string; name: string }[]> {
  const root = await listQuietly(vault);
  const kept = root.filter((e) => !VAULT_SKIP_NAMES.has(e.name));
  const subLists = await Promise.all(
    kept.map((e) => (e.isDirectory ? listQuietly(join(vault, e.name)) : Promise.resolve([]))),
  );
  const out: { folder: string; name: string }[] = [];
  kept.forEach((e, i) => {
    if (e.isDirectory) {
      for (const f of subLists[i]) if (!VAULT_SKIP_NAMES.has(f.name) && isMarkdownFile(f)) out.push({ folder: e.name, name: f.name });
    } else if (isMarkdownFile(e)) out.push({ folder: "", name: e.name });
  });
  return out;
}

export interface ScanOptions {
  renameLegacy?: boolean;
  now?: number;
  /** The board files as listed a moment ago (`scanBoardFiles`), when nothing has changed them since. */
  listing?: Promise<ScannedFile[]>;
}

/**
 * The boards of the vault, newest `updatedAt` first; rebuilds the path map and gives
 * legacy-named files their title's name. Of two files with one id the newer is listed.
 * Rejects when the vault cannot be listed.
 */
export async function scanVault(vault: string, options: ScanOptions = {}): Promise<ScannedBoard[]> {
  const renameLegacy = options.renameLegacy ?? true;
  const now = options.now ?? Date.now();
  scansRunning++;
  try {
    // A vault that cannot be listed is not empty: the failure goes up, so no board is taken for gone.
    const files = await (options.listing ?? scanBoardFiles(vault));
    // The shell lists a vault that is not there as empty; its boards are out of reach, not gone.
    if (files.length === 0 && !(await vaultFolderPresent(vault))) throw new VaultAwayError(vault);
    const names = new Map<string, Set<string>>();
    for (const f of files) {
      let set = names.get(f.folder);
      if (!set) names.set(f.folder, (set = new Set()));
      set.add(f.name);
    }

    const byId = new Map<string, ScannedBoard>();
    for (const file of files) {
      const fm = file.head === null ? null : parseFrontMatter(file.head);
      const id = fm?.fields["tessivo-id"];
      const kind = fm?.fields["tessivo-kind"];
      if (!fm || !id || !kind) continue;
      const { folder } = file;
      let name = file.name;
      const title = fm.fields.title;
      if (renameLegacy && title && isLegacyFileName(name)) {
        // The folder's names without this file, without copying the set for every file.
        const taken = names.get(folder)!;
        taken.delete(name);
        const next = uniqueFileName(slugifyTitle(title), taken, now);
        if (next !== name) {
          try {
            await rename(join(vault, folder, name), join(vault, folder, next));
            name = next;
          } catch {
            // The old name stays; the next scan tries again.
          }
        }
        taken.add(name);
      }
      const relPath = joinRel(folder, name);
      const board: ScannedBoard = {
        id,
        name: title ?? relPath.slice(0, -3),
        kind,
        createdAt: parseTime(fm.fields.created, now),
        updatedAt: parseTime(fm.fields.updated, now),
        relPath,
        summary: file.preview ?? { nodeCount: 0, labels: [] },
      };
      if (fm.fields.emoji) board.emoji = fm.fields.emoji;
      const seen = byId.get(id);
      if (!seen || board.updatedAt >= seen.updatedAt) byId.set(id, board);
    }

    const fresh = new Map<string, string>();
    const bases = new Map<string, string>();
    for (const b of byId.values()) {
      fresh.set(b.id, b.relPath);
      bases.set(b.id, slugifyTitle(b.name));
    }
    for (const [id, rel] of changedDuringScan) {
      if (rel === null) {
        fresh.delete(id);
        byId.delete(id);
      } else {
        fresh.set(id, rel);
        const base = pathBases.get(id);
        if (base !== undefined) bases.set(id, base);
        const b = byId.get(id);
        if (b) b.relPath = rel;
      }
    }
    boardPaths = fresh;
    pathBases = bases;
    return [...byId.values()].sort((a, b) => b.updatedAt - a.updatedAt);
  } finally {
    scansRunning--;
    if (scansRunning === 0) changedDuringScan.clear();
  }
}

/** The board's file text; null when its path is unknown, the file is gone (path forgotten) or
 *  unreadable. Rejects with `VaultAwayError` when the vault folder itself is gone: its files
 *  are not gone, only out of reach. */
export async function readBoardFileText(vault: string, id: string): Promise<string | null> {
  const rel = boardPaths.get(id);
  if (!rel) return null;
  let text: string | null;
  try {
    text = await readKnownText(join(vault, rel));
  } catch {
    text = null;
  }
  if (text === null && !(await vaultFolderPresent(vault))) throw new VaultAwayError(vault);
  if (text === null) recordPath(id, null);
  return text;
}

/** A board whose file another program deleted is written again at `rel`, where it was. */
export function restoreBoardPath(vault: string, id: string, rel: string): void {
  recordPath(id, rel);
  expectNoFile(join(vault, rel));
}

/** Whether another program changed the board's file since this run last read or wrote it. */
export async function checkBoardFile(vault: string, id: string): Promise<SaveOutcome> {
  const rel = boardPaths.get(id);
  return rel === undefined ? { kind: "same" } : checkBoardText(vault, rel);
}

/** Whether the board's file, as last read, holds text Tessivo does not write (its next write keeps a copy). */
export function boardFileHoldsOthersText(vault: string, id: string): boolean {
  const rel = boardPaths.get(id);
  return rel !== undefined && holdsOthersText(join(vault, rel));
}

/** The board's file as this run last saw it, with its absolute path; null when the board has no
 *  known file or its file was never read or written in this run. */
export function boardFileState(vault: string, id: string): { path: string; stamp: string | null; keepsOthersText: boolean } | null {
  const rel = boardPaths.get(id);
  if (rel === undefined) return null;
  const path = join(vault, rel);
  const state = knownState(path);
  return state && { path, ...state };
}

/** A free file name in `folder` ("" for the root) for `base`, as a path relative to the vault. */
export async function newBoardRelPath(vault: string, folder: string, base: string): Promise<string> {
  const taken = new Set<string>();
  for (const rel of boardPaths.values()) if (folderOf(rel) === folder) taken.add(basename(rel));
  for (const e of await listQuietly(folder === "" ? vault : join(vault, folder))) if (e.name.endsWith(".md")) taken.add(e.name);
  return joinRel(folder, uniqueFileName(base, taken));
}

/** The board's path after its name changed: its file moved to the new name in its folder, or
 *  the old path when the file is there but could not be moved. */
async function renamedPath(vault: string, id: string, rel: string, base: string): Promise<string> {
  const next = await newBoardRelPath(vault, folderOf(rel), base);
  try {
    await rename(join(vault, rel), join(vault, next));
    moveKnown(join(vault, rel), join(vault, next));
  } catch {
    if (!(await vaultFolderPresent(vault))) throw new VaultAwayError(vault);
    if (await exists(join(vault, rel)).catch(() => true)) return rel;
    forgetKnown(join(vault, rel));
  }
  recordPath(id, next, base);
  return next;
}

/**
 * Writes a board's file. A board never written goes to the vault root; a board whose
 * name changed is first renamed to its new name within its folder, then written. A file
 * another program renamed keeps its new name (gives "gone" until a scan finds it there).
 * A file that already holds this board is left untouched, so viewing a board never moves
 * its "updated" time; a file another program changed is never written over silently (see
 * `writeBoardText`). Rejects when the file could not be written; the previous file then
 * stays whole.
 */
export async function saveBoardFile(vault: string, id: string, text: string, name: string): Promise<SaveOutcome> {
  const base = slugifyTitle(name);
  let rel = boardPaths.get(id);
  if (rel === undefined) {
    // A folder that is not there takes no new file: the page waits for it.
    if (!(await vaultFolderPresent(vault))) throw new VaultAwayError(vault);
    rel = await newBoardRelPath(vault, "", base);
    const outcome = await writeBoardText(vault, rel, text);
    recordPath(id, rel, base);
    return outcome;
  }
  const nameChanged = pathBases.get(id) !== base;
  if (nameChanged && !fileNameFitsBase(basename(rel), base)) rel = await renamedPath(vault, id, rel, base);
  const outcome = await writeBoardText(vault, rel, text);
  if (outcome.kind !== "gone" && boardPaths.get(id) === rel) pathBases.set(id, base);
  return outcome;
}

/** Moves the board's file into ".trash"; errors are ignored. */
export async function moveToTrash(vault: string, id: string, now: number = Date.now()): Promise<void> {
  const rel = boardPaths.get(id);
  if (rel === undefined) return;
  try {
    const target = await freeTrashPath(vault, basename(rel), now);
    const path = join(vault, rel);
    if (await exists(path)) {
      try {
        await rename(path, target);
      } catch {
        await writeFile(target, await readFile(path));
        await remove(path);
      }
    }
  } catch {
    // The file stays where it was.
  } finally {
    forgetKnown(join(vault, rel));
    recordPath(id, null);
  }
}

/** Removes trash files stamped more than `maxAgeMs` before `now`; errors are skipped. */
export async function purgeTrash(vault: string, maxAgeMs: number = TRASH_MAX_AGE_MS, now: number = Date.now()): Promise<void> {
  const trash = join(vault, TRASH_FOLDER);
  try {
    if (!(await exists(trash))) return;
    for (const e of await readDir(trash)) {
      if (e.isDirectory || !e.name.endsWith(".md")) continue;
      const stamp = trashStamp(e.name);
      if (stamp === null || now - stamp <= maxAgeMs) continue;
      try {
        await remove(join(trash, e.name));
      } catch {
        // Skipped; the next start tries again.
      }
    }
  } catch {
    // Nothing to purge this time.
  }
}

/** Forgets every path, as a new page would (tests). */
export function resetVaultFilesForTesting(): void {
  boardPaths = new Map();
  pathBases = new Map();
  resetKnownFilesForTesting();
  changedDuringScan.clear();
  scansRunning = 0;
}
