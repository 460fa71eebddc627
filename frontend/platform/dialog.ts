import { invoke } from "./ipc";

export interface DialogFilter {
  name: string;
  extensions: string[];
}
export interface OpenOptions {
  title?: string;
  directory?: boolean;
  multiple?: boolean;
  defaultPath?: string;
  filters?: DialogFilter[];
}
export interface SaveOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

/** Resolves with the chosen path (or paths when `multiple`), or null when cancelled. */
export const open = (options: OpenOptions = {}) =>
  invoke<string | string[] | null>("plugin:dialog|open", { options });
export const save = (options: SaveOptions = {}) => invoke<string | null>("plugin:dialog|save", { options });
export const message = (text: string, options: { title?: string; kind?: "info" | "warning" | "error" } = {}) =>
  invoke<null>("plugin:dialog|message", { message: text, ...options });
