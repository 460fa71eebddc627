import { base64ToBytes, bytesToBase64 } from "./base64";
import { invoke, invokeWithKind } from "./ipc";

// Callers that write binary files take the codec from here too.
export { base64ToBytes, bytesToBase64 };

export interface DirEntry {
  name: string;
  isDirectory: boolean;
  isFile: boolean;
  isSymlink: boolean;
}

export const exists = (path: string) => invoke<boolean>("plugin:fs|exists", { path });
export const mkdir = (path: string, options: { recursive?: boolean } = {}) =>
  invoke<null>("plugin:fs|mkdir", { path, options });
export const readDir = (path: string) => invoke<DirEntry[]>("plugin:fs|read_dir", { path });
/** A refusal (a path outside the folders the page may read) has the kind "scope-refused". */
export const readTextFile = (path: string) => invokeWithKind<string>("plugin:fs|read_text_file", { path });
/** Writes atomically: the old file stays whole when the write fails. */
export const writeTextFile = (path: string, data: string) =>
  invoke<null>("plugin:fs|write_text_file", { path, data });
/** A file's text with its stamp (size, modification time, content hash); both null when there
 *  is no file. `utf8` is false when bytes that are not UTF-8 were replaced in `text`. */
export interface StampedText {
  text: string | null;
  stamp: string | null;
  utf8?: boolean;
}
export const readTextFileStamped = (path: string) => invoke<StampedText>("plugin:fs|read_text_file_stamped", { path });

/** What a guarded write did: "changed" means another program changed the file since `stamp`
 *  (nothing written; its text is in the reply); "gone" that the file with `stamp` is not there
 *  any more (deleted or renamed by another program; nothing written). */
export type GuardedWrite =
  | { status: "written" | "same"; stamp: string | null }
  | { status: "gone"; stamp: null }
  | { status: "changed"; stamp: string; text: string; utf8: boolean };

/**
 * Writes atomically unless the file no longer has `stamp` (null: no file expected); a file
 * gone meanwhile is not made again. A folder of the path that is missing is an error. Before
 * the file is written over, `copyTo` receives its bytes.
 * `data` null only checks the file. One call: the shell reads, compares and writes on its
 * file thread.
 */
export const writeTextFileUnlessChanged = (path: string, data: string | null, stamp: string | null, copyTo?: string) =>
  invoke<GuardedWrite>("plugin:fs|write_text_file_unless_changed", copyTo ? { path, data, stamp, copyTo } : { path, data, stamp });
export const remove = (path: string, options: { recursive?: boolean } = {}) =>
  invoke<null>("plugin:fs|remove", { path, options });
export const rename = (oldPath: string, newPath: string) =>
  invoke<null>("plugin:fs|rename", { oldPath, newPath });

/** Binary files travel as Base64. */
export async function readFile(path: string): Promise<Uint8Array> {
  const b64 = await invoke<string>("plugin:fs|read_file", { path });
  return base64ToBytes(b64);
}
export const writeFile = (path: string, data: Uint8Array) =>
  invoke<null>("plugin:fs|write_file", { path, data: bytesToBase64(data) });
