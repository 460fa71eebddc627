// The start-up sequence: settings, first-run dialog, vault folder, migrations,
// scan, and the tabs and active board of the last session.
import { useBoardStore } from "../../session/boardStore";
import type { BoardMeta } from "../../model/types";
import { initSettings, readSetting } from "../../settings/settingsStore";
import { preloadLiveCanvas } from "./liveCanvasLazy";
import { applySnapshot } from "./snapshotBridge";
import * as vault from "./vaultPort";
import type { Workspace } from "./workspace";

export interface StartupHooks {
  openOnboarding: () => void;
  setVaultFolder: (path: string) => void;
  setShowHome: (show: boolean) => void;
}

export interface StartupResult {
  /** Shown on the home view when a step failed; the workspace is usable anyway. */
  notice: string | null;
}

/** Tabs and active board from the workspace record, against the scanned boards. */
export function restoreTabs(
  scanned: readonly { id: string }[],
  record: { openTabIds: string[]; activeBoardId: string } | null,
): { openTabIds: string[]; activeBoardId: string } {
  const ids = new Set(scanned.map((b) => b.id));
  let tabs = (record?.openTabIds ?? []).filter((id, i, all) => ids.has(id) && all.indexOf(id) === i);
  if (tabs.length === 0) tabs = [record && ids.has(record.activeBoardId) ? record.activeBoardId : scanned[0].id];
  const active = record && tabs.includes(record.activeBoardId) ? record.activeBoardId : tabs[0];
  return { openTabIds: tabs, activeBoardId: active };
}

export async function runStartup(ws: Workspace, hooks: StartupHooks): Promise<StartupResult> {
  // A board was open when the last session ended: most likely a graph board that start-up shows
  // again, so its canvas's code loads while the settings and the vault are read.
  if (vault.readWorkspace()?.activeBoardId) preloadLiveCanvas();
  await initSettings();
  if (!readSetting("tessivo_onboarding_done")) hooks.openOnboarding();
  let path: string;
  try {
    path = vault.getVaultPath() ?? "";
    if (!path) {
      path = await vault.defaultVaultPath();
      vault.setVaultPath(path);
    }
  } catch (e) {
    return failed("保存先フォルダ", e);
  }
  return openVaultFolder(ws, hooks, path);
}

/** Opens the vault folder: migrations, scan, and the last session's tabs and active board. */
async function openVaultFolder(ws: Workspace, hooks: StartupHooks, path: string): Promise<StartupResult & { found: boolean }> {
  let step = "保存先フォルダ";
  try {
    await vault.ensureFolder(path);
    hooks.setVaultFolder(path);
    ws.setVaultPath(path);

    await vault.migrateIndexJson(path).catch(() => false);
    void vault.purgeTrash(path).catch(() => {});
    await vault.migrateLocalStorageBoards(path).catch(() => {});

    step = "ボードの読み込み";
    const scanned = await vault.scanVault(path);
    if (scanned.length > 0) {
      const records: BoardMeta[] = scanned.map((b) => {
        const r: BoardMeta = { id: b.id, name: b.name, kind: b.kind, createdAt: b.createdAt, updatedAt: b.updatedAt };
        if (b.emoji) r.emoji = b.emoji;
        return r;
      });
      const { openTabIds, activeBoardId } = restoreTabs(scanned, vault.readWorkspace());
      const kind = records.find((r) => r.id === activeBoardId)?.kind;
      if (kind !== "transcript" && kind !== "celestial") preloadLiveCanvas();
      useBoardStore.setState({ boards: records, openTabIds, activeBoardId, snapshots: {} });
      ws.noteScan(scanned);
      await ws.showBoard(activeBoardId, null);
      hooks.setShowHome(false);
    }
    return { notice: null, found: scanned.length > 0 };
  } catch (e) {
    return { ...failed(step, e), found: false };
  }
}

function failed(step: string, e: unknown): StartupResult {
  console.error("start-up failed", e);
  const why = typeof e === "string" ? e : e instanceof Error ? e.message : String(e);
  return { notice: `${step}を準備できませんでした: ${why}` };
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
  const result = await openVaultFolder(ws, hooks, path);
  // Boards of the old folder are not shown (nor written) under the new one.
  if (!result.found && ws.vaultPath === path) {
    useBoardStore.setState({ boards: [], openTabIds: [], activeBoardId: "", snapshots: {} });
    applySnapshot(null);
    hooks.setShowHome(true);
  }
  return { notice: result.notice };
}
