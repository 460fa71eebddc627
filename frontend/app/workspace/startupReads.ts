// What the start-up sequence reads before the root can show anything: the settings file, the
// vault folder with its migrations and scan, and the last session's active board file. The
// page's entry begins these reads at once, so they run while the application's code still
// loads; the root applies what they found when it first renders (./startup).
import { initSettings } from "../../settings/settingsStore";
import * as vault from "./vaultPort";

export const FOLDER_STEP = "保存先フォルダ";
export const SCAN_STEP = "ボードの読み込み";

export interface StartupFailure {
  /** The step that failed, as the notice names it. */
  step: string;
  error: unknown;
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

/** Whether the folder's restored active board is a graph board (shown on the canvas). */
export function showsGraphBoard(read: VaultFolderRead): boolean {
  const kind = read.restored && read.scanned.find((b) => b.id === read.restored!.activeBoardId)?.kind;
  return !!kind && kind !== "transcript" && kind !== "celestial";
}

/** One vault folder opened: made sure of, migrated, scanned, its last active board being read. */
export interface VaultFolderRead {
  path: string;
  /** The folder exists (created when it did not): it becomes the workspace's folder. */
  usable: boolean;
  scanned: vault.ScannedBoard[];
  /** The last session's tabs against the scan; null when the scan found no board. */
  restored: { openTabIds: string[]; activeBoardId: string } | null;
  /** The active board's file text, being read. */
  activeText: Promise<string | null> | null;
  failure: StartupFailure | null;
}

/** Opens a vault folder: its migrations, the scan, and the file of the board to show. */
export async function readVaultFolder(path: string): Promise<VaultFolderRead> {
  const read: VaultFolderRead = { path, usable: false, scanned: [], restored: null, activeText: null, failure: null };
  let step = FOLDER_STEP;
  // The board files are listed while the folder is made sure of and the old layouts looked for:
  // the listing stands unless a migration moved files (a folder created just now is empty).
  const listing = vault.scanBoardFiles(path);
  listing.catch(() => {});
  try {
    // An index can only be there when the folder is, so the two looks need not wait for each other.
    const [, indexMigrated] = await Promise.all([vault.ensureFolder(path), vault.migrateIndexJson(path).catch(() => false)]);
    read.usable = true;
    void vault.purgeTrash(path).catch(() => {});
    const oldBoards = vault.hasLocalStorageBoards();
    await vault.migrateLocalStorageBoards(path).catch(() => {});

    step = SCAN_STEP;
    read.scanned = await vault.scanVault(path, indexMigrated || oldBoards ? {} : { listing });
    if (read.scanned.length > 0) {
      read.restored = restoreTabs(read.scanned, vault.readWorkspace());
      read.activeText = vault.readBoardFileText(path, read.restored.activeBoardId);
    }
  } catch (e) {
    read.failure = { step, error: e };
    // A folder whose boards cannot be listed is not written to: a new board would land where
    // the home view cannot show it.
    read.usable = false;
  }
  return read;
}

/** The stored vault folder, or the default one, stored for the next start. */
async function chosenVaultFolder(): Promise<string> {
  let path = vault.getVaultPath() ?? "";
  if (!path) {
    path = await vault.defaultVaultPath();
    vault.setVaultPath(path);
  }
  return path;
}

export interface StartupReads {
  /** The settings file in memory (never fails). */
  settings: Promise<unknown>;
  /** The vault folder opened, or why no folder could be chosen. */
  vault: Promise<VaultFolderRead | StartupFailure>;
}

function startReads(): StartupReads {
  // Neither read waits for the other: the vault steps read no setting.
  const settings = initSettings();
  const folder = chosenVaultFolder().then(readVaultFolder, (error: unknown): StartupFailure => ({ step: FOLDER_STEP, error }));
  return { settings, vault: folder };
}

// The reads the page's entry began, until the start-up sequence takes them.
let begun: StartupReads | null = null;

/** Begins the start-up reads now (once), ahead of the root's first render; gives them. */
export function beginStartupReads(): StartupReads {
  return (begun ??= startReads());
}

/** The reads begun ahead, else new ones: each set serves one start-up sequence. */
export function takeStartupReads(): StartupReads {
  const reads = begun ?? startReads();
  begun = null;
  return reads;
}
