// The mini view: current topic, its last nodes, a level bar and the record button.
import { useEffect, useRef } from "react";
import { useBoardStore } from "../../session/boardStore";
import { useGraphStore } from "../../graph/graphStore";
import { appWindow } from "../../platform/window";
import type { RecordingPhase } from "../../session/recording/types";
import { levelPercent, pipNodes, pipTitle, triggerColor } from "./pipContent";
import { modHint } from "../../ui/modKey";
import "./pip.css";

export interface PipViewProps {
  isRecording: boolean;
  recordingPhase: RecordingPhase;
  audioLevelRef: React.RefObject<number>;
  onExit: () => void;
  onStart: () => void;
  onStop: () => void;
}

function dotColor(phase: RecordingPhase, recording: boolean): string {
  if (phase === "error" || recording) return "var(--accent-red)";
  if (phase === "analyzing") return "var(--accent-yellow)";
  return "var(--text-tertiary)";
}

function onDragStart(e: React.PointerEvent) {
  if (e.button !== 0) return;
  if ((e.target as HTMLElement).closest?.("[data-no-drag]")) return;
  appWindow.startDragging().catch(() => {});
}

export function PipView({ isRecording, recordingPhase, audioLevelRef, onExit, onStart, onStop }: PipViewProps) {
  const topics = useBoardStore((s) => s.snapshots[s.activeBoardId]?.topics);
  const nodes = useGraphStore((s) => s.nodes);
  const list = pipNodes(nodes, topics);
  const title = pipTitle(topics, list.length > 0, isRecording);
  const barRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!isRecording) return;
    let frame = 0;
    const tick = () => {
      if (barRef.current) barRef.current.style.width = `${levelPercent(audioLevelRef.current ?? 0)}%`;
      frame = requestAnimationFrame(tick);
    };
    frame = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(frame);
  }, [isRecording, audioLevelRef]);

  return (
    <div className="tvo-pip" onPointerDown={onDragStart}>
      <div className="tvo-pip-strip" />
      <header className="tvo-pip-head">
        <div className="tvo-pip-heading">
          <div className="tvo-pip-status">
            <span
              className={isRecording ? "tvo-pip-dot tvo-pip-dot-live" : "tvo-pip-dot"}
              style={{ background: dotColor(recordingPhase, isRecording), opacity: isRecording ? 1 : 0.45 }}
            />
            {isRecording ? "録音中" : "いま"}
          </div>
          <div className="tvo-pip-title">{title}</div>
        </div>
        <button type="button" className="tvo-pip-back" data-no-drag title={`メイン画面に戻る (${modHint("P", true)})`} onClick={onExit}>
          ⤢
        </button>
      </header>
      <div className="tvo-pip-list">
        {list.length === 0 ? (
          <div className="tvo-pip-empty">ノードが出るとここに見えるよ</div>
        ) : (
          list.map((n) => (
            <div key={n.id} className="tvo-pip-row">
              <span className="tvo-pip-row-dot" style={{ background: triggerColor(n.data.trigger) }} />
              <span className="tvo-pip-row-label">{n.data.label || "..."}</span>
            </div>
          ))
        )}
      </div>
      <footer className="tvo-pip-foot" data-no-drag>
        <div className="tvo-pip-level">
          <div ref={barRef} className="tvo-pip-level-fill" />
        </div>
        {isRecording ? (
          <button type="button" className="tvo-pip-rec tvo-pip-rec-stop" title="録音停止" onClick={onStop}>
            ■
          </button>
        ) : (
          <button type="button" className="tvo-pip-rec" title="録音開始" onClick={onStart}>
            ●
          </button>
        )}
      </footer>
    </div>
  );
}

export default PipView;
