// Board files another program may change while Tessivo has them open (a Markdown editor, a sync
// tool): each file's state as this run last read or wrote it, and writes that never go over a
// change made since without keeping it. One bridge call per save: the shell reads, compares
// and writes.
import { makeBoardId } from "../model/ids";
import { exists, mkdir, readFile, readTextFileStamped, writeFile, writeTextFileUnlessChanged } from "../platform/fs";
import { basename, join } from "../platform/path";
import { sameBoardState, writtenAsTessivoWrites } from "./boardFile";
import { withBoardId } from "./conflictCopy";
import { folderOf, isoTime, joinRel, trashFileName } from "./naming";

export const TRASH_FOLDER = ".trash";

/** A board file as this run last saw it. */
interface KnownFile {
  /** The shell's stamp; null: no file. */
  stamp: string | null;
  text: string | null;
  /** False when a write over it would drop something it holds (bytes that are not UTF-8, data
   *  that could not be read whole, text someone else wrote). */
  ours: boolean;
}

/** What a save did, for the notice that tells the user where their text went. */
export type SaveOutcome =
  | { kind: "written" | "same" }
  /** Written; the file's earlier bytes, which held text Tessivo does not write, are at `copy`. */
  | { kind: "kept"; copy: string }
  /** Both changed: Tessivo's version written, the other program's kept at `copy` as a board of
   *  its own (byte for byte but for its new id). */
  | { kind: "conflict"; copy: string }
  /** Nothing written: the file this run last saw is gone (deleted or renamed outside). */
  | { kind: "gone" }
  /** Nothing written: the board had no change and the file changed outside; its text is `text`,
   *  `sameBoard` when it still holds the same board (only text around its data changed). */
  | { kind: "outside"; text: string; sameBoard: boolean };

/** By absolute path. */
const known = new Map<string, KnownFile>();

/** The last write or check of each path. */
const turns = new Map<string, Promise<unknown>>();

/** Runs `op` once the writes and checks of `path` made before it are answered: each call is
 *  made with the stamp the one before left, so a check never takes this run's own write, still
 *  on its way, for another program's change. */
function inTurn<T>(path: string, op: () => Promise<T>): Promise<T> {
  const run = (turns.get(path) ?? Promise.resolve()).then(op, op);
  const settled = run.catch(() => {});
  turns.set(path, settled);
  void settled.then(() => {
    if (turns.get(path) === settled) turns.delete(path);
  });
  return run;
}

/** Remembers a file as read (`utf8` from the shell) or as just written by this run (`true`:
 *  what the writer made needs no look). */
function note(path: string, stamp: string | null, text: string | null, utf8: boolean | "written"): KnownFile {
  const ours = utf8 === "written" || text === null || (utf8 && writtenAsTessivoWrites(text));
  const file = { stamp, text, ours };
  known.set(path, file);
  return file;
}

/** Reads a board file and remembers what it held; text null when there is no file. */
export async function readKnownText(path: string): Promise<string | null> {
  const r = await readTextFileStamped(path);
  note(path, r.stamp, r.text, r.utf8 ?? true);
  return r.text;
}

/** Whether a write over the file (as last read) would keep a copy of it first. */
export function holdsOthersText(path: string): boolean {
  return known.get(path)?.ours === false;
}

/** The file as this run last saw it, for a write made on the page's behalf: its stamp (null: no
 *  file) and whether it holds text Tessivo does not write; null when this run never saw it. */
export function knownState(path: string): { stamp: string | null; keepsOthersText: boolean } | null {
  const file = known.get(path);
  return file ? { stamp: file.stamp, keepsOthersText: !file.ours } : null;
}

export function moveKnown(from: string, to: string): void {
  const file = known.get(from);
  known.delete(from);
  if (file) known.set(to, file);
}

export function forgetKnown(path: string): void {
  known.delete(path);
}

/** The next write of `path` expects no file there: a board whose file was deleted is written again. */
export function expectNoFile(path: string): void {
  note(path, null, null, true);
}

/** A free name inside ".trash" for a copy of `fileName` made at `now`; a taken one gets the next millisecond. */
export async function freeTrashPath(vault: string, fileName: string, now: number): Promise<string> {
  await mkdir(join(vault, TRASH_FOLDER), { recursive: true });
  for (let t = now; ; t++) {
    const path = join(vault, TRASH_FOLDER, trashFileName(fileName, t));
    if (!(await exists(path))) return path;
  }
}

/** A free name beside `rel` for the other program's version: "name (conflict 2026-12-17 144249).md". */
async function freeConflictPath(vault: string, rel: string, now: number): Promise<string> {
  const base = basename(rel, ".md");
  const when = isoTime(now).slice(0, 19).replace("T", " ").replace(/:/g, "");
  for (let n = 1; ; n++) {
    const name = `${base} (conflict ${when}${n > 1 ? ` ${n}` : ""}).md`;
    const path = join(vault, joinRel(folderOf(rel), name));
    if (!(await exists(path))) return path;
  }
}

const relOf = (vault: string, path: string) => path.slice(vault.length + 1);

/**
 * Writes a board's text over `rel` unless that loses something: a file not read in this run is
 * read first; a board with no change is not written (the call only checks the file); a file
 * holding text Tessivo does not write is copied into ".trash" as the write goes through; a
 * file changed outside is either given back (the board had no change) or kept beside it.
 * Rejects when the file could not be written; the previous file then stays whole.
 */
export function writeBoardText(vault: string, rel: string, text: string, now: number = Date.now()): Promise<SaveOutcome> {
  const path = join(vault, rel);
  return inTurn(path, () => writeInTurn(vault, rel, path, text, now));
}

async function writeInTurn(vault: string, rel: string, path: string, text: string, now: number): Promise<SaveOutcome> {
  const file = known.get(path) ?? note(path, ...(await stampedOrNone(path)));
  const unchanged = file.text !== null && sameBoardState(file.text, text);
  const copy = !file.ours && !unchanged ? await freeTrashPath(vault, basename(rel), now) : undefined;
  // A board with no change is not sent: the call only checks that the file is as last seen.
  const reply = await writeTextFileUnlessChanged(path, unchanged ? null : text, file.stamp, copy);
  if (reply.status === "gone") return { kind: "gone" };
  if (reply.status !== "changed") {
    if (unchanged) file.stamp = reply.stamp;
    else note(path, reply.stamp, text, "written");
    if (copy && reply.status === "written") return { kind: "kept", copy: relOf(vault, copy) };
    return { kind: reply.status };
  }
  note(path, reply.stamp, reply.text, reply.utf8);
  if (unchanged) return { kind: "outside", text: reply.text, sameBoard: sameBoardState(file.text!, reply.text) };
  const conflict = await freeConflictPath(vault, rel, now);
  const again = await writeTextFileUnlessChanged(path, text, reply.stamp, conflict);
  if (again.status === "gone") return { kind: "gone" };
  if (again.status === "changed") {
    note(path, again.stamp, again.text, again.utf8);
    throw new Error(`${rel} は他のプログラムが書き換え続けています`);
  }
  note(path, again.stamp, text, "written");
  await giveCopyItsOwnId(conflict, now);
  return { kind: "conflict", copy: relOf(vault, conflict) };
}

/** The other program's version beside the board is another board: with the board's own id it
 *  would hide behind the board in the list. A copy that cannot be changed stays as it is. */
async function giveCopyItsOwnId(path: string, now: number): Promise<void> {
  try {
    const bytes = withBoardId(await readFile(path), makeBoardId(now));
    if (bytes) await writeFile(path, bytes);
  } catch {
    // The copy keeps the board's id; its bytes are still all there.
  }
}

/** Checks the file against what this run last saw, writing nothing: "same", or "outside" with
 *  the file's new text. A file not read in this run has nothing to be compared with. */
export function checkBoardText(vault: string, rel: string): Promise<SaveOutcome> {
  const path = join(vault, rel);
  return inTurn(path, () => checkInTurn(path));
}

async function checkInTurn(path: string): Promise<SaveOutcome> {
  const file = known.get(path);
  if (!file) return { kind: "same" };
  const reply = await writeTextFileUnlessChanged(path, null, file.stamp);
  if (reply.status === "gone") return { kind: "gone" };
  if (reply.status !== "changed") {
    file.stamp = reply.stamp;
    return { kind: "same" };
  }
  const before = file.text;
  note(path, reply.stamp, reply.text, reply.utf8);
  return { kind: "outside", text: reply.text, sameBoard: before !== null && sameBoardState(before, reply.text) };
}

async function stampedOrNone(path: string): Promise<[string | null, string | null, boolean]> {
  const r = await readTextFileStamped(path);
  return [r.stamp, r.text, r.utf8 ?? true];
}

/** Forgets every file, as a new page would (tests). */
export function resetKnownFilesForTesting(): void {
  known.clear();
  turns.clear();
}
