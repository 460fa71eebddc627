import { Suspense } from "react";
import { optionalView } from "../../app/workspace/modules";
import type { RecordingPhase } from "../pipeline/types";

export interface CanvasOverlayProps {
  isEmpty: boolean;
  isRecording: boolean;
  hasStartedRecording: boolean;
  isCelebrating: boolean;
  recordingPhase: RecordingPhase;
  interimText: string;
  announcement: unknown;
}

/**
 * The mascot dock beside the toolbar, loaded as its own chunk (the selection toolbar
 * mounts in the canvas itself). Where no dock is found, an empty board shows a hint instead.
 */
export function CanvasOverlays(props: CanvasOverlayProps) {
  const { isEmpty, isRecording } = props;
  const Dock = optionalView("MascotDock");
  if (Dock)
    return (
      <Suspense fallback={null}>
        <Dock {...props} />
      </Suspense>
    );
  if (!isEmpty || isRecording) return null;
  return (
    <div className="tvo-canvas-empty" aria-hidden="true">
      <div className="tvo-canvas-empty-title">話し始めるか、N でノードを追加</div>
      <div className="tvo-canvas-empty-sub">ダブルクリックで編集 · ノード同士を近づけるとつながります</div>
    </div>
  );
}
