// File names of board files and trash files. Pure.
import { cutText } from "../model/textCut";
import { dirname } from "../platform/path";

const MAX_SLUG = 50;

/**
 * A file base name from a board title: white space and characters that file systems
 * refuse become "-", ASCII letters are lower-cased, at most 50 UTF-16 units, never
 * empty ("board"), never starting with a dot.
 */
export function slugifyTitle(title: string | null | undefined): string {
  let s = (title ?? "").trim();
  if (s === "") return "board";
  s = s.replace(/\s+/gu, "-");
  // eslint-disable-next-line no-control-regex
  s = s.replace(/[/\\:*?"<>|\u0000-\u001f\u007f]/g, "-");
  s = s.replace(/^\.+/, "");
  s = s.replace(/[A-Z]/g, (c) => c.toLowerCase());
  s = s.replace(/-+/g, "-");
  // Trimming "-" can uncover a dot again ("-.x"), so both go together at the front.
  s = s.replace(/^[.-]+/, "").replace(/-+$/, "");
  if (s.length > MAX_SLUG) s = cutText(s, MAX_SLUG).replace(/-+$/, "");
  return s === "" ? "board" : s;
}

/** base + ".md", else base + "-n.md" for the first free n from 2 to 999, else a time stamp. */
export function uniqueFileName(base: string, taken: ReadonlySet<string>, now: number = Date.now()): string {
  if (!taken.has(`${base}.md`)) return `${base}.md`;
  for (let n = 2; n <= 999; n++) {
    const name = `${base}-${n}.md`;
    if (!taken.has(name)) return name;
  }
  return `${base}-${now}.md`;
}

/** Whether a file name belongs to the board: exactly base + ".md" or base + "-<digits>.md". */
export function fileNameFitsBase(fileName: string, base: string): boolean {
  if (fileName === `${base}.md`) return true;
  if (!fileName.startsWith(`${base}-`) || !fileName.endsWith(".md")) return false;
  return /^\d+$/.test(fileName.slice(base.length + 1, -3));
}

/** Names of the layout where a file was named after its board id. */
export function isLegacyFileName(name: string): boolean {
  return /^board-\d+-[A-Za-z0-9]+\.md$/.test(name);
}

/** ISO 8601 UTC with milliseconds, the current time standing in for an invalid one. */
export function isoTime(ms: number): string {
  const d = new Date(ms);
  return Number.isFinite(d.getTime()) ? d.toISOString() : new Date().toISOString();
}

/** 'weekly.md' deleted at 2026-01-05T09:07:03.042Z → 'weekly-2026-01-05T09-07-03-042Z.md'. */
export function trashFileName(fileName: string, deletedAt: number): string {
  const base = fileName.endsWith(".md") ? fileName.slice(0, -3) : fileName;
  return `${base}-${isoTime(deletedAt).replace(/[:.]/g, "-")}.md`;
}

/** The deletion time stamped at the end of a trash file name, or null. */
export function trashStamp(fileName: string): number | null {
  const m = /-(\d{4})-(\d{2})-(\d{2})T(\d{2})-(\d{2})-(\d{2})-(\d{3})Z\.md$/.exec(fileName);
  if (!m) return null;
  const t = Date.parse(`${m[1]}-${m[2]}-${m[3]}T${m[4]}:${m[5]}:${m[6]}.${m[7]}Z`);
  return Number.isFinite(t) ? t : null;
}

/** "a/b.md" → "a", "b.md" → "": the vault's own top folder is "". */
export function folderOf(relPath: string): string {
  const folder = dirname(relPath);
  return folder === "." ? "" : folder;
}

export function joinRel(folder: string, name: string): string {
  return folder === "" ? name : `${folder}/${name}`;
}
