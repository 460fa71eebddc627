// The whisper model's status box: size, path, download with progress, errors explained, and the
// manual route (copy a file into the model folder; it is found by a re-check).
import { useCallback, useEffect, useRef, useState } from "react";
// The settings look, also where the view is shown outside the dialog (the first-run wizard).
import "./SettingsModal.css";
import { downloadWhisperModel, listenWhisperProgress, mib, progressText, whisperModelStatus, type DownloadProgress, type WhisperModelStatus } from "../../settings/whisperStatus";
import { DOWNLOADED_FILE_DAMAGED, explainDownloadFailure } from "./downloadFailure";
import { ManualModelRoute } from "./ManualModelRoute";

type Progress = Omit<DownloadProgress, "model">;

/** How often a missing or damaged model is looked for again (a file may be copied in meanwhile). */
export const RECHECK_MS = 2000;

export interface ModelDownloadViewProps {
  model: string;
  /** Called when a download ends with the file in place. */
  onInstalled?: () => void;
  /** Receives every status the view learns, so a caller need not ask again. */
  onStatus?: (status: WhisperModelStatus) => void;
}

interface Failure {
  explanation: string;
  native: string;
}

/** A file there that cannot be loaded (cut short, or not a model). */
export const isDamaged = (s: WhisperModelStatus | null) => !!s && s.exists && !s.loadable;

/** The status, asked again every few seconds and on window focus while the model is not usable. */
function useModelStatus(model: string, paused: boolean) {
  const [status, setStatus] = useState<WhisperModelStatus | null>(null);
  const alive = useRef(true);
  const refresh = useCallback(async () => {
    const s = await whisperModelStatus(model);
    if (alive.current) setStatus(s);
    return s;
  }, [model]);
  useEffect(() => {
    alive.current = true;
    void refresh();
    return () => {
      alive.current = false;
    };
  }, [refresh]);
  const usable = status?.loadable === true;
  useEffect(() => {
    if (usable || paused) return;
    const timer = setInterval(() => void refresh(), RECHECK_MS);
    const onFocus = () => void refresh();
    window.addEventListener("focus", onFocus);
    return () => {
      clearInterval(timer);
      window.removeEventListener("focus", onFocus);
    };
  }, [usable, paused, refresh]);
  return { status, setStatus, refresh };
}

function StatusLine({ status }: { status: WhisperModelStatus | null }) {
  if (!status) return <div>確認中...</div>;
  if (isDamaged(status)) {
    return (
      <div className="tvo-set-col" data-testid="model-damaged">
        <div className="tvo-set-bad">モデルファイルが壊れているため使えません（ダウンロードが途中で止まった可能性があります）。もう一度ダウンロードしてください。</div>
        <div className="tvo-set-section-hint">{status.message}</div>
      </div>
    );
  }
  return <div className={status.loadable ? "tvo-set-ok" : undefined}>{status.message}</div>;
}

/** The explanation, with the native text kept below it. */
function FailureBox({ failure }: { failure: Failure }) {
  return (
    <div className="tvo-set-error" role="alert" style={{ wordBreak: "break-all" }} data-testid="download-failure">
      <div>{failure.explanation}</div>
      <div className="tvo-set-mono" style={{ fontSize: 11, opacity: 0.8 }}>
        {failure.native}
      </div>
    </div>
  );
}

export default function ModelDownloadView({ model, onInstalled, onStatus }: ModelDownloadViewProps) {
  const [progress, setProgress] = useState<Progress | null>(null);
  const [failure, setFailure] = useState<Failure | null>(null);
  const running = useRef(false);
  const { status, setStatus, refresh } = useModelStatus(model, progress !== null);

  useEffect(() => {
    if (status) onStatus?.(status);
  }, [status, onStatus]);

  useEffect(() => {
    let alive = true;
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
  }, [model, setStatus]);

  const start = async () => {
    setFailure(null);
    running.current = true;
    setProgress({ percent: 0, completed: 0, total: 0, done: false });
    try {
      await downloadWhisperModel(model);
      const after = await refresh();
      if (after.loadable) onInstalled?.();
      else if (after.exists) setFailure({ explanation: DOWNLOADED_FILE_DAMAGED, native: after.message });
    } catch (e) {
      const native = e instanceof Error ? e.message : String(e);
      setFailure({ explanation: explainDownloadFailure(native), native });
    } finally {
      running.current = false;
      setProgress(null);
    }
  };

  const usable = status?.loadable === true;
  return (
    <div className={`tvo-set-box${usable ? " good" : ""}`} data-testid="whisper-status">
      <StatusLine status={status} />
      {typeof status?.sizeBytes === "number" && <div className="tvo-set-section-hint">{mib(status.sizeBytes)} MiB</div>}
      {status?.modelPath && (
        <div className="tvo-set-mono" style={{ fontSize: 11, wordBreak: "break-all" }}>
          {status.modelPath}
        </div>
      )}
      {status && !usable && !progress && (
        <div className="tvo-set-row">
          <button type="button" className="tvo-set-btn" onClick={() => void start()}>
            {isDamaged(status) ? "もう一度ダウンロード" : "ダウンロード"}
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
      {failure && <FailureBox failure={failure} />}
      {status && !usable && !progress && <ManualModelRoute status={status} onRecheck={() => void refresh()} />}
    </div>
  );
}
