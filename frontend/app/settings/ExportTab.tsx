// Tab "保存先": the update section and the vault folder, both acting at once.
import { lazy, Suspense, useState } from "react";
import { chooseVaultFolder, ensureFolder, getVaultPath, setVaultPath } from "../../vault/vaultFolder";
import { SettingsSection } from "../../ui/SettingsSection";

const UpdaterSection = lazy(() => import("../updater/UpdaterSection"));

export interface VaultDeps {
  choose: () => Promise<string | null>;
  ensure: (path: string) => Promise<void>;
  store: (path: string) => void;
}

/** The stored path after a change: the picked one, or null when cancelled or not creatable. */
export async function changeVaultFolder(deps: VaultDeps): Promise<string | null> {
  const picked = await deps.choose().catch(() => null);
  if (!picked) return null;
  try {
    await deps.ensure(picked);
    deps.store(picked);
    return picked;
  } catch {
    return null;
  }
}

const VAULT_HINT =
  " ファイルとして保存するフォルダ。お好みのフォルダ (例: 同期サービスのフォルダ配下や、ノート系アプリのノート置き場) に変更すると、他のアプリからも .md ファイルとして参照できます。PNG・JSON のエクスポートもここがデフォルト。変更は再起動後に反映されます。";

export default function ExportTab() {
  const [path, setPath] = useState(() => getVaultPath() ?? "");
  const change = async () => {
    const next = await changeVaultFolder({ choose: chooseVaultFolder, ensure: ensureFolder, store: setVaultPath });
    if (next) setPath(next);
  };
  return (
    <>
      <Suspense fallback={null}>
        <UpdaterSection />
      </Suspense>
      <SettingsSection title="保存先フォルダ">
        <div className="tvo-set-row">
          <input
            className="tvo-set-input tvo-set-mono"
            readOnly
            value={path}
            placeholder="~/Documents/Tessivo（デフォルト）"
            aria-label="保存先フォルダ"
          />
          <button type="button" className="tvo-set-btn" onClick={() => void change()}>
            変更
          </button>
        </div>
        <div className="tvo-set-section-hint">
          ボードを <code>.md</code>
          {VAULT_HINT}
        </div>
      </SettingsSection>
    </>
  );
}
