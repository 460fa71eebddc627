// The whisper model's status box: size, path, download with progress, and errors.
import { useEffect, useRef, useState } from "react";
// The settings look, also where the view is shown outside the dialog (the first-run wizard).
import "./SettingsModal.css";
import { downloadWhisperModel, listenWhisperProgress, mib, progressText, whisperModelStatus, type DownloadProgress, type WhisperModelStatus } from "../../settings/whisperStatus";

type Progress = Omit<DownloadProgress, "model">;

export interface ModelDownloadViewProps {
  model: string;
  /** Called when a download ends with the file in place. */
  onInstalled?: () => void;
  /** Receives every status the view learns, so a caller need not ask again. */
  onStatus?: (status: WhisperModelStatus) => void;
}

export default function ModelDownloadView({ model, onInstalled, onStatus }: ModelDownloadViewProps) {
  const [status, setStatus] = useState<WhisperModelStatus | null>(null);
  const [progress, setProgress] = useState<Progress | null>(null);
  const [error, setError] = useState<string | null>(null);
  const running = useRef(false);

  useEffect(() => {
    if (status) onStatus?.(status);
  }, [status, onStatus]);

  useEffect(() => {
    let alive = true;
    void whisperModelStatus(model).then((s) => alive && setStatus(s));
    let off: (() => void) | null = null;
    void listenWhisperProgress(model, (p) => {
      if (!alive) return;
      // A download started elsewhere (an earlier opening) ends here with its last event.
      if (p.done && !running.current) {
        setProgress(null);
        void whisperModelStatus(model).then((s) => alive && setStatus(s));
      } else setProgress({ percent: p.percent, completed: p.completed, total: p.total, done: p.done });
    }).then(
      (unlisten) => (alive ? (off = unlisten) : unlisten()),
      () => {},
    );
    return () => {
      alive = false;
      off?.();
    };
  }, [model]);

  const start = async () => {
    setError(null);
    running.current = true;
    setProgress({ percent: 0, completed: 0, total: 0, done: false });
    try {
      await downloadWhisperModel(model);
      const after = await whisperModelStatus(model);
      setStatus(after);
      if (after.exists) onInstalled?.();
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
    } finally {
      running.current = false;
      setProgress(null);
    }
  };

  return (
    <div className={`tvo-set-box${status?.loadable ? " good" : ""}`} data-testid="whisper-status">
      <div className={status?.loadable ? "tvo-set-ok" : undefined}>{status ? status.message : "確認中..."}</div>
      {typeof status?.sizeBytes === "number" && <div className="tvo-set-section-hint">{mib(status.sizeBytes)} MiB</div>}
      {status?.modelPath && (
        <div className="tvo-set-mono" style={{ fontSize: 11, wordBreak: "break-all" }}>
          {status.modelPath}
        </div>
      )}
      {status && !status.exists && !progress && (
        <div className="tvo-set-row">
          <button type="button" className="tvo-set-btn" onClick={() => void start()}>
            ダウンロード
          </button>
          <span className="tvo-set-section-hint">HuggingFace から取得します（small: 約 466MB / base: 142MB / medium: 1.5GB）</span>
        </div>
      )}
      {progress && (
        <div className="tvo-set-col">
          <div className="tvo-set-bar" role="progressbar" aria-valuenow={Math.round(100 * progress.percent)} aria-valuemin={0} aria-valuemax={100}>
            <div style={{ width: `${Math.round(100 * progress.percent)}%` }} />
          </div>
          <div className="tvo-set-section-hint">{progressText(progress)}</div>
        </div>
      )}
      {error && (
        <div className="tvo-set-error" role="alert" style={{ wordBreak: "break-all" }}>
          {error}
        </div>
      )}
    </div>
  );
}
