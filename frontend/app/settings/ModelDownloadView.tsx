// The whisper model's status box: size, path, download with progress, errors explained, and the
// manual route (copy a file into the model folder; it is found by a re-check).
import { useCallback, useEffect, useRef, useState, type Dispatch, type RefObject, type SetStateAction } from "react";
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

/**
 * The status of the model shown, asked again every few seconds and on window focus while it is
 * not usable. An answer about another model (one shown before) is never taken for this one's.
 */
function useModelStatus(model: string, paused: boolean) {
  const [known, setKnown] = useState<Readonly<Record<string, WhisperModelStatus>>>({});
  const alive = useRef(true);
  const setStatus = useCallback((of: string, s: WhisperModelStatus) => {
    if (alive.current) setKnown((k) => ({ ...k, [of]: s }));
  }, []);
  const refresh = useCallback(async () => {
    const s = await whisperModelStatus(model);
    setStatus(model, s);
    return s;
  }, [model, setStatus]);
  useEffect(() => {
    alive.current = true;
    void refresh();
    return () => {
      alive.current = false;
    };
  }, [refresh]);
  const status = known[model] ?? null;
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

type ModelProgress = Progress & { model: string };

/** The shown model's download events; one started elsewhere (an earlier opening) ends here with its last event. */
function useProgressEvents(
  model: string,
  running: RefObject<Set<string>>,
  setProgressOf: Dispatch<SetStateAction<ModelProgress | null>>,
  setStatus: (of: string, s: WhisperModelStatus) => void,
): void {
  useEffect(() => {
    let alive = true;
    let off: (() => void) | null = null;
    void listenWhisperProgress(model, (p) => {
      if (!alive) return;
      if (p.done && !running.current.has(model)) {
        setProgressOf((q) => (q?.model === model ? null : q));
        void whisperModelStatus(model).then((s) => alive && setStatus(model, s));
      } else setProgressOf({ model, percent: p.percent, completed: p.completed, total: p.total, done: p.done });
    }).then(
      (unlisten) => (alive ? (off = unlisten) : unlisten()),
      () => {},
    );
    return () => {
      alive = false;
      off?.();
    };
  }, [model, running, setProgressOf, setStatus]);
}

export default function ModelDownloadView({ model, onInstalled, onStatus }: ModelDownloadViewProps) {
  // Each belongs to the model it is about: switching models mid-download leaves the download's
  // progress and outcome with its own model, shown again when that model is.
  const [progressOf, setProgressOf] = useState<ModelProgress | null>(null);
  const [failureOf, setFailureOf] = useState<(Failure & { model: string }) | null>(null);
  const running = useRef(new Set<string>());
  const shown = useRef(model);
  shown.current = model;
  const progress = progressOf?.model === model ? progressOf : null;
  const failure = failureOf?.model === model ? failureOf : null;
  const { status, setStatus, refresh } = useModelStatus(model, progress !== null);

  useEffect(() => {
    if (status) onStatus?.(status);
  }, [status, onStatus]);

  useProgressEvents(model, running, setProgressOf, setStatus);

  const start = async () => {
    const target = model;
    setFailureOf(null);
    running.current.add(target);
    setProgressOf({ model: target, percent: 0, completed: 0, total: 0, done: false });
    try {
      await downloadWhisperModel(target);
      const after = await whisperModelStatus(target);
      setStatus(target, after);
      if (after.loadable) {
        if (shown.current === target) onInstalled?.();
      } else if (after.exists) setFailureOf({ model: target, explanation: DOWNLOADED_FILE_DAMAGED, native: after.message });
    } catch (e) {
      const native = e instanceof Error ? e.message : String(e);
      setFailureOf({ model: target, explanation: explainDownloadFailure(native), native });
    } finally {
      running.current.delete(target);
      setProgressOf((q) => (q?.model === target ? null : q));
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
