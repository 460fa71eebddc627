import type { RefObject } from "react";
import { IconCrosshair, IconMic, IconPlus } from "./icons";
import { LevelMeter } from "../speech/LevelMeter";
import type { RecordingPhase } from "../session/recording/types";
import { toolbarPhase } from "./recordingPhase";

export interface BottomToolbarProps {
  followMode: boolean;
  onResumeFollow: () => void;
  onAddNode: () => void;
  isRecording: boolean;
  recordingError: boolean;
  recordingPhase?: RecordingPhase;
  isAnalyzing: boolean;
  audioLevelRef?: RefObject<number>;
  onStartRecord: () => void;
  onStopRecord: () => void;
}

/** The floating pill with the record button at the bottom of the canvas. */
export default function BottomToolbar(p: BottomToolbarProps) {
  const phase = toolbarPhase(p.recordingPhase, p.recordingError, p.isRecording);
  return (
    <>
      <div className="tvo-toolbar tvo-glass" data-no-drag>
        {!p.followMode && (
          <button type="button" className="tvo-icon-btn tvo-tool-btn" title="フォローモードに戻す" aria-label="フォローモードに戻す" onClick={p.onResumeFollow}>
            <IconCrosshair size={17} />
          </button>
        )}
        <button type="button" className="tvo-icon-btn tvo-tool-btn" title="ノードを追加 (N)" aria-label="ノードを追加" onClick={p.onAddNode}>
          <IconPlus size={17} />
        </button>
        <span style={{ width: 6 }} />
        {phase === "idle" && (
          <button type="button" className="tvo-rec-btn" title="録音を開始" aria-label="録音を開始" onClick={p.onStartRecord}>
            <IconMic size={16} />
            <span>話し始める</span>
          </button>
        )}
        {phase === "listening" && (
          <button type="button" className="tvo-rec-btn listening" title="録音を停止" aria-label="録音を停止" onClick={p.onStopRecord}>
            <span className="tvo-rec-disc">
              <span />
            </span>
            <LevelMeter audioLevelRef={p.audioLevelRef} />
            <span aria-live="polite">聴いています</span>
            {p.isAnalyzing && (
              <span className="tvo-chip" title="AI がノードを整理中">
                <span className="tvo-breathe-dot" />
                整理中
              </span>
            )}
            <span className="tvo-chip tvo-chip-stop">停止</span>
          </button>
        )}
        {phase === "analyzing" && (
          <span className="tvo-rec-status" aria-live="polite">
            <span className="tvo-spinner" />
            整理中
          </span>
        )}
        {phase === "error" && (
          <button type="button" className="tvo-rec-btn error" title="再試行" aria-label="録音を再試行" onClick={p.onStartRecord}>
            <IconMic size={16} />
            <span>再試行</span>
          </button>
        )}
      </div>
      {(phase === "listening" || phase === "analyzing") && <div className={`tvo-canvas-edge-line ${phase}`} />}
    </>
  );
}
