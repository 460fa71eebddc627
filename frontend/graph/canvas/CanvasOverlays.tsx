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
 * The canvas's overlays beside the toolbar: the mascot dock and the selection
 * toolbar mount here once their modules exist. Until then an empty board shows a hint.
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
