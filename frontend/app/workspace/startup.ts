// The start-up sequence: settings, first-run dialog, vault folder, migrations, scan, and the
// tabs and active board of the last session. The reads run ahead (./startupReads); this applies
// what they found to the workspace and the root.
import { useBoardStore } from "../../session/boardStore";
import type { BoardMeta } from "../../model/types";
import { readSetting } from "../../settings/settingsStore";
import { preloadLiveCanvas } from "./liveCanvasLazy";
import { applySnapshot } from "./snapshotBridge";
import { chooseVaultFolder, ensureFolder, setVaultPath } from "./vaultPort";
import { FOLDER_STEP, readVaultFolder, showsGraphBoard, takeStartupReads, type StartupFailure, type StartupReads, type VaultFolderRead } from "./startupReads";
import type { Workspace } from "./workspace";
import { fileFailureText } from "./fileFailure";

export { restoreTabs } from "./startupReads";

export interface StartupHooks {
  openOnboarding: () => void;
  setVaultFolder: (path: string) => void;
  setShowHome: (show: boolean) => void;
}

export interface StartupResult {
  /** Shown on the home view when a step failed; the workspace is usable anyway. */
  notice: string | null;
  /** The vault folder could not be opened or listed: the home view says so and offers another. */
  vaultFailure?: string;
}

/** Everything the start-up reads found, the active board's file text included. */
export interface StartupFound {
  folder: VaultFolderRead | StartupFailure;
  activeText: string | null;
}

/**
 * Waits for the start-up reads and, when a graph board is to be shown, for the canvas's code:
 * a board that suspended on it would be revealed only after React's hold on fallbacks.
 */
export async function finishStartupReads(reads: StartupReads = takeStartupReads()): Promise<StartupFound> {
  await reads.settings;
  const folder = await reads.vault;
  if (!("path" in folder)) return { folder, activeText: null };
  const [activeText] = await Promise.all([folder.activeText, showsGraphBoard(folder) ? preloadLiveCanvas() : null]);
  return { folder, activeText: activeText ?? null };
}

/**
 * Shows what the start-up reads found, at once: the first-run dialog when it was not finished,
 * the vault folder, the boards, the last session's tabs and the active board.
 */
export function applyStartup(ws: Workspace, hooks: StartupHooks, found: StartupFound): StartupResult {
  if (!readSetting("tessivo_onboarding_done")) hooks.openOnboarding();
  if (!("path" in found.folder)) return failed(found.folder);
  return applyVaultFolder(ws, hooks, found.folder, found.activeText);
}

export async function runStartup(ws: Workspace, hooks: StartupHooks, reads?: StartupReads): Promise<StartupResult> {
  return applyStartup(ws, hooks, await finishStartupReads(reads));
}

/** Makes an opened vault folder the workspace's: its boards, the last session's tabs, the active board. */
function applyVaultFolder(ws: Workspace, hooks: StartupHooks, read: VaultFolderRead, activeText: string | null): StartupResult & { found: boolean } {
  if (read.usable) {
    hooks.setVaultFolder(read.path);
    ws.setVaultPath(read.path);
  }
  if (read.failure) return { ...failed(read.failure), found: false };
  const { scanned, restored } = read;
  if (!restored) return { notice: null, found: false };
  if (showsGraphBoard(read)) void preloadLiveCanvas();
  const records: BoardMeta[] = scanned.map((b) => {
    const r: BoardMeta = { id: b.id, name: b.name, kind: b.kind, createdAt: b.createdAt, updatedAt: b.updatedAt };
    if (b.emoji) r.emoji = b.emoji;
    return r;
  });
  useBoardStore.setState({ boards: records, openTabIds: restored.openTabIds, activeBoardId: restored.activeBoardId, snapshots: {} });
  ws.noteScan(scanned);
  ws.showBoardFromText(restored.activeBoardId, activeText);
  hooks.setShowHome(false);
  return { notice: null, found: true };
}

function failed({ step, error }: StartupFailure): StartupResult {
  console.error("start-up failed", error);
  const text = fileFailureText(`${step}を準備`, error);
  return { notice: text, vaultFailure: text };
}

/**
 * The first-run dialog chose another folder: use it at once, as the next start would, so
 * a board made now is not left behind in the folder of this start. The shown board's
 * pending change still goes to its own file first.
 */
export async function switchVaultFolder(ws: Workspace, hooks: StartupHooks, path: string): Promise<StartupResult> {
  if (!path || path === ws.vaultPath) return { notice: null };
  await ws.flushPending();
  ws.cancelTimers();
  const read = await readVaultFolder(path);
  const result = applyVaultFolder(ws, hooks, read, read.activeText ? await read.activeText : null);
  // Boards of the old folder are not shown (nor written) under the new one.
  if (!result.found && ws.vaultPath === path) {
    useBoardStore.setState({ boards: [], openTabIds: [], activeBoardId: "", snapshots: {} });
    applySnapshot(null);
    hooks.setShowHome(true);
  }
  return result.vaultFailure ? { notice: result.notice, vaultFailure: result.vaultFailure } : { notice: result.notice };
}

/**
 * The home view's folder choice after the vault could not be opened: the chosen folder is made
 * sure of, stored and opened. Gives the new failure (null: opened), nothing when cancelled.
 */
export async function chooseOtherVaultFolder(ws: Workspace, hooks: StartupHooks): Promise<string | null | undefined> {
  const path = await chooseVaultFolder().catch(() => null);
  if (!path) return undefined;
  try {
    await ensureFolder(path);
    setVaultPath(path);
    return (await switchVaultFolder(ws, hooks, path)).vaultFailure ?? null;
  } catch (e) {
    return failed({ step: FOLDER_STEP, error: e }).vaultFailure!;
  }
}
