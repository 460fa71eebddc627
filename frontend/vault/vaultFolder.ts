// The vault folder's place and the workspace record, both in local storage.
import { open } from "../platform/dialog";
import { exists, mkdir } from "../platform/fs";
import { appDataDir, join } from "../platform/path";

export const VAULT_PATH_KEY = "tessivo_vault_path";
export const WORKSPACE_KEY = "tessivo_workspace_v1";

export interface WorkspaceRecord {
  openTabIds: string[];
  activeBoardId: string;
}

/** The application data folder joined with "vault". */
export async function defaultVaultPath(): Promise<string> {
  return join(await appDataDir(), "vault");
}

/** The chosen vault folder, or null when none was chosen yet. */
export function getVaultPath(): string | null {
  try {
    return localStorage.getItem(VAULT_PATH_KEY);
  } catch {
    return null;
  }
}

export function setVaultPath(path: string): void {
  localStorage.setItem(VAULT_PATH_KEY, path);
}

/** Folder dialog; null when cancelled. */
export async function chooseVaultFolder(): Promise<string | null> {
  const picked = await open({ directory: true, multiple: false, title: "Tessivo Vault フォルダを選択" });
  if (Array.isArray(picked)) return picked[0] ?? null;
  return picked;
}

/** Creates the folder with its parents when it does not exist. */
export async function ensureFolder(path: string): Promise<void> {
  if (!(await exists(path))) await mkdir(path, { recursive: true });
}

/** Writes the workspace record; a full or refused storage is ignored. */
export function saveWorkspace(record: WorkspaceRecord): void {
  try {
    localStorage.setItem(
      WORKSPACE_KEY,
      JSON.stringify({ openTabIds: record.openTabIds, activeBoardId: record.activeBoardId }),
    );
  } catch {
    // The next save tries again.
  }
}

/** The stored workspace record; missing, unreadable or ill-typed reads as null. */
export function readWorkspace(): WorkspaceRecord | null {
  let text: string | null;
  try {
    text = localStorage.getItem(WORKSPACE_KEY);
  } catch {
    return null;
  }
  if (!text) return null;
  try {
    const v = JSON.parse(text) as Partial<WorkspaceRecord> | null;
    if (!v || typeof v !== "object") return null;
    return {
      openTabIds: Array.isArray(v.openTabIds) ? v.openTabIds.filter((x): x is string => typeof x === "string") : [],
      activeBoardId: typeof v.activeBoardId === "string" ? v.activeBoardId : "",
    };
  } catch {
    return null;
  }
}
