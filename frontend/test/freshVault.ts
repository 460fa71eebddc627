// Tests of the workspace's parts start from empty stores and a fake shell with an empty vault.
import { resetBoardStore } from "../session/boardStore";
import { resetGraphStore } from "../graph/graphStore";
import { resetSettingsForTesting } from "../settings/settingsStore";
import { installFakeShell, type FakeShell } from "./fakeShell";
import { resetVaultFilesForTesting } from "../vault/vaultFiles";
import { registerSnapshotSources } from "../app/workspace/snapshotBridge";

export function freshVault(): { shell: FakeShell; vault: string } {
  resetBoardStore();
  resetGraphStore();
  resetVaultFilesForTesting();
  resetSettingsForTesting();
  registerSnapshotSources({ getEntries: () => [], setEntries: () => {}, clearSession: () => {}, getViewport: null });
  const shell = installFakeShell();
  return { shell, vault: `${shell.appData}/vault` };
}
