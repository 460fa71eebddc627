// The update section of the settings tab "保存先": the running version, the check button and
// whatever the shared update status says.
import { useEffect, useState } from "react";
import { getVersion } from "../../platform/app";
import { SettingsSection } from "../../ui/SettingsSection";
import { checkNow, downloadAndRestart, postpone, subscribeUpdateStatus, type UpdateStatus } from "./updater";
import { downloadBarPercent, downloadText } from "./updaterTexts";
import "./updater.css";

function useUpdateStatus(): UpdateStatus {
  const [status, setStatus] = useState<UpdateStatus>({ kind: "idle" });
  useEffect(() => subscribeUpdateStatus(setStatus), []);
  return status;
}

/** The shell's version; "—" when it cannot be read, "" until the answer comes. */
function useCurrentVersion(): string {
  const [version, setVersion] = useState("");
  useEffect(() => {
    let live = true;
    getVersion().then(
      (v) => live && setVersion(v || "—"),
      () => live && setVersion("—"),
    );
    return () => {
      live = false;
    };
  }, []);
  return version;
}

function StatusLine({ status }: { status: UpdateStatus }) {
  switch (status.kind) {
    case "checking":
      return (
        <div className="tvo-upd-line" role="status">
          <span className="tvo-upd-spinner" aria-hidden="true" />
          確認中…
        </div>
      );
    case "up-to-date":
      return <div className="tvo-upd-line tvo-upd-good">✓ 最新版を使用しています</div>;
    case "error":
      return (
        <div className="tvo-upd-line tvo-upd-bad" role="alert">
          ⚠ 確認に失敗: {status.message}
        </div>
      );
    case "available":
      return (
        <div className="tvo-upd-offer">
          <div className="tvo-upd-offer-title">✨ 新しいバージョン {status.version} があります</div>
          {status.notes !== "" && <div className="tvo-upd-notes">{status.notes}</div>}
          <div className="tvo-upd-actions">
            <button type="button" className="tvo-set-btn" onClick={postpone}>
              後で
            </button>
            <button type="button" className="tvo-set-btn tvo-upd-primary" onClick={() => void downloadAndRestart()}>
              ダウンロード + 再起動
            </button>
          </div>
        </div>
      );
    case "downloading":
      return (
        <div className="tvo-upd-download">
          <div className="tvo-upd-line">{downloadText(status.downloaded, status.total)}</div>
          <div className="tvo-upd-bar">
            <div style={{ width: `${downloadBarPercent(status.downloaded, status.total)}%` }} />
          </div>
        </div>
      );
    case "ready":
      return <div className="tvo-upd-line tvo-upd-good">✓ ダウンロード完了。再起動しています…</div>;
    case "managed":
      return <div className="tvo-upd-line">このインストールはシステムのパッケージマネージャーで更新されます</div>;
    case "idle":
      return null;
  }
}

export function UpdaterSection() {
  const status = useUpdateStatus();
  const version = useCurrentVersion();
  const canCheck = status.kind === "idle" || status.kind === "up-to-date" || status.kind === "error";
  return (
    <SettingsSection title="アップデート" hint="新しいバージョンが出たら自動で確認します">
      <div className="tvo-upd-row">
        <span className="tvo-upd-current">
          現在のバージョン: <b>{version}</b>
        </span>
        {canCheck && (
          <button type="button" className="tvo-set-btn" onClick={() => void checkNow()}>
            アップデートを確認
          </button>
        )}
      </div>
      <StatusLine status={status} />
    </SettingsSection>
  );
}

export default UpdaterSection;
