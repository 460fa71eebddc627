// The controls at the bottom centre: zoom out, the zoom, zoom in, fit; the record
// button; and the recording status.
import { zoomStep } from "../camera";
import type { RecordingPhase } from "../../session/recording/types";
import { useCelestialStore } from "../celestial";

const PHASE_COLOUR: Record<RecordingPhase, string> = {
  idle: "var(--text-tertiary)",
  listening: "var(--accent-red)",
  analyzing: "var(--accent)",
  error: "var(--accent-red)",
};

const PHASE_TEXT: Record<Exclude<RecordingPhase, "idle">, string> = { listening: "録音中", analyzing: "解析中", error: "エラー" };

export interface CelestialControlsProps {
  isRecording: boolean;
  recordingPhase: RecordingPhase;
  onStartRecord?: () => void;
  onStopRecord?: () => void;
  onFit: () => void;
  onZoomed: () => void;
}

export function CelestialControls({ isRecording, recordingPhase, onStartRecord, onStopRecord, onFit, onZoomed }: CelestialControlsProps) {
  const zoom = useCelestialStore((s) => s.camera.zoom);
  const step = (direction: "in" | "out") => {
    const s = useCelestialStore.getState();
    s.setCamera(zoomStep(s.camera, direction));
    onZoomed();
  };
  const colour = PHASE_COLOUR[recordingPhase];
  return (
    <div className="tvo-cel-controls">
      <div className="tvo-cel-zoom">
        <button type="button" title="ズームアウト" aria-label="ズームアウト" onClick={() => step("out")}>
          −
        </button>
        <span className="tvo-cel-zoom-value">{Math.round(100 * zoom)}%</span>
        <button type="button" title="ズームイン" aria-label="ズームイン" onClick={() => step("in")}>
          +
        </button>
        <span className="tvo-cel-zoom-sep" />
        <button type="button" title="全体表示" aria-label="全体表示" onClick={onFit}>
          ⊡
        </button>
      </div>
      <button
        type="button"
        className={`tvo-cel-record${isRecording ? " recording" : ""}`}
        title={isRecording ? "録音を停止" : "録音を開始"}
        aria-label={isRecording ? "録音を停止" : "録音を開始"}
        onClick={() => (isRecording ? onStopRecord?.() : onStartRecord?.())}
      >
        {isRecording ? <span className="tvo-cel-record-stop" style={{ background: colour }} /> : <span className="tvo-cel-record-dot" />}
      </button>
      {recordingPhase !== "idle" && (
        <div className={`tvo-cel-status ${recordingPhase}`} role="status">
          <span className="tvo-cel-status-dot" style={{ background: colour }} />
          {PHASE_TEXT[recordingPhase]}
        </div>
      )}
    </div>
  );
}
