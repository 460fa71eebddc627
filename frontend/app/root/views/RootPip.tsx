// The mini view in place of the workspace.
import { Suspense } from "react";
import { PipView } from "./lazyViews";
import type { RecordingSession } from "../recording/useRecordingSession";

export function RootPip({ session, onExit }: { session: RecordingSession; onExit: () => void }) {
  return (
    <Suspense fallback={null}>
      <PipView
        isRecording={session.pipeline.recordingState === "recording"}
        recordingPhase={session.phase}
        audioLevelRef={session.pipeline.audioLevelRef}
        onExit={onExit}
        onStart={session.startRecording}
        onStop={session.stopFromView}
      />
    </Suspense>
  );
}
