import { invoke } from "./ipc";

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
export const readTextFile = (path: string) => invoke<string>("plugin:fs|read_text_file", { path });
/** Writes atomically: the old file stays whole when the write fails. */
export const writeTextFile = (path: string, data: string) =>
  invoke<null>("plugin:fs|write_text_file", { path, data });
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

export function bytesToBase64(bytes: Uint8Array): string {
  let s = "";
  for (let i = 0; i < bytes.length; i += 0x8000) {
    s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(s);
}
export function base64ToBytes(b64: string): Uint8Array {
  const s = atob(b64);
  const out = new Uint8Array(s.length);
  for (let i = 0; i < s.length; i++) out[i] = s.charCodeAt(i);
  return out;
}
