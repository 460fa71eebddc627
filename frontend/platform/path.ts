import { invoke } from "./ipc";

export type BaseDirectory = "appData" | "home" | "download" | "desktop" | "document";

/** Absolute folder paths from the shell (application data = $XDG_DATA_HOME/com.tessivo.app). */
export const resolveDirectory = (directory: BaseDirectory) =>
  invoke<string>("plugin:path|resolve_directory", { directory });
export const appDataDir = () => resolveDirectory("appData");
export const homeDir = () => resolveDirectory("home");
export const downloadDir = () => resolveDirectory("download");
export const desktopDir = () => resolveDirectory("desktop");

// Pure string helpers for POSIX paths; no native call is needed for these.
export function join(...parts: string[]): string {
  return normalize(parts.filter((p) => p !== "").join("/"));
}
export function normalize(p: string): string {
  const abs = p.startsWith("/");
  const out: string[] = [];
  for (const seg of p.split("/")) {
    if (seg === "" || seg === ".") continue;
    if (seg === "..") {
      if (out.length && out[out.length - 1] !== "..") out.pop();
      else if (!abs) out.push("..");
    } else out.push(seg);
  }
  return (abs ? "/" : "") + out.join("/") || (abs ? "/" : ".");
}
export function dirname(p: string): string {
  const n = normalize(p);
  const i = n.lastIndexOf("/");
  if (i < 0) return ".";
  return i === 0 ? "/" : n.slice(0, i);
}
export function basename(p: string, ext?: string): string {
  const n = normalize(p);
  const b = n.slice(n.lastIndexOf("/") + 1);
  return ext && b.endsWith(ext) ? b.slice(0, -ext.length) : b;
}
export function extname(p: string): string {
  const b = basename(p);
  const i = b.lastIndexOf(".");
  return i <= 0 ? "" : b.slice(i);
}
