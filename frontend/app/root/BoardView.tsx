// The open board's view, by its kind: the celestial map, the minutes, or the graph
// canvas beside its log.
import { Suspense, useCallback } from "react";
import type { BoardMeta, BoardSnapshot } from "../../model/types";
import { milestoneText } from "../../graph/canvas/canvasRules";
import LiveCanvasLazy from "../workspace/liveCanvasLazy";
import { SidebarLayout } from "../chrome/SidebarLayout";
import { ModelErrorNotice } from "../../ui/mascot/ModelErrorNotice";
import { useFramePainted } from "../../ui/useFramePainted";
import { CelestialCanvas, LogSidebar, TranscriptView } from "./lazyViews";
import type { RecordingSession } from "./useRecordingSession";

function Spinner() {
  return (
    <div className="tvo-center">
      <div className="tvo-spinner" />
    </div>
  );
}

export interface BoardViewProps {
  kind: BoardMeta["kind"];
  boardId: string;
  snapshot: BoardSnapshot | undefined;
  session: RecordingSession;
  canvasMode: "select" | "hand";
  setCanvasMode: (mode: "select" | "hand") => void;
  /** The log beside the graph canvas; kept by the root across boards. */
  sideOpen: boolean;
  setSideOpen: (open: boolean) => void;
  onOpenSettings: () => void;
  /** The graph canvas is set up and draws its board. */
  onCanvasReady?: () => void;
}

export function BoardView(p: BoardViewProps) {
  const { session } = p;
  const isRecording = session.pipeline.recordingState === "recording";
  if (p.kind === "celestial")
    return (
      <Suspense fallback={<Spinner />}>
        <CelestialCanvas
          isRecording={isRecording}
          recordingPhase={session.phase}
          onStartRecord={session.startRecording}
          onStopRecord={session.stopFromView}
        />
      </Suspense>
    );
  if (p.kind === "transcript")
    return (
      <Suspense fallback={<Spinner />}>
        <TranscriptView
          boardId={p.boardId}
          isRecording={isRecording}
          awaitingFinal={session.pipeline.finalAfterStop}
          recordingPhase={session.phase}
          interimText={session.pipeline.interimText}
          audioLevelRef={session.pipeline.audioLevelRef}
          onStartRecord={session.startRecording}
          onStopRecord={session.stopFromView}
        />
      </Suspense>
    );
  return <GraphBoard {...p} />;
}

function GraphBoard({ kind, boardId, snapshot, session, canvasMode, setCanvasMode, sideOpen, setSideOpen, onOpenSettings, onCanvasReady }: BoardViewProps) {
  const { pipeline, canvas, announce } = session;
  const onEntry = (id: string | null) => pipeline.setActiveId(id);
  // Stable: the canvas's milestone effect lists it.
  const onMilestone = useCallback(
    (m: number) => announce({ id: `milestone-${m}-${Date.now()}`, text: milestoneText(m), durationMs: 3500 }),
    [announce],
  );
  // The log fills in once the board's first frame is up.
  const painted = useFramePainted();
  const sidebar = painted && (
    <Suspense fallback={<Spinner />}>
      <LogSidebar
        entries={pipeline.entries}
        interimText={pipeline.interimText}
        activeId={pipeline.activeId}
        onEntryHover={onEntry}
        onEntryClick={(id: string) => {
          onEntry(id);
          canvas.current.focus?.(id);
        }}
        onSidebarToggle={() => setSideOpen(false)}
        onImport={pipeline.handleImport}
        importing={pipeline.importing}
        importProgress={pipeline.importProgress}
        resetKey={session.resetKey}
        boardKind={kind}
        boardId={boardId}
      />
    </Suspense>
  );
  return (
    <SidebarLayout open={sideOpen} onOpen={() => setSideOpen(true)} sidebar={sidebar}>
      <Suspense fallback={<Spinner />}>
        <LiveCanvasLazy
          activeBoardId={boardId}
          savedViewport={snapshot?.boardViewport}
          activeLogId={pipeline.activeId}
          onNodeHover={onEntry}
          onNodeSelect={onEntry}
          onFocusNodeReady={(fn) => (canvas.current.focus = fn)}
          onExportPngReady={(fn) => (canvas.current.png = fn)}
          onViewportSnapshotReady={(fn) => (canvas.current.viewport = fn)}
          onReady={onCanvasReady}
          onMilestoneReached={onMilestone}
          canvasMode={canvasMode}
          onCanvasModeChange={setCanvasMode}
          isRecording={pipeline.recordingState === "recording"}
          onStartRecord={session.startRecording}
          onStopRecord={session.stopFromView}
          recordingError={pipeline.recordingState === "error"}
          recordingPhase={session.phase}
          isAnalyzing={pipeline.isAnalyzing}
          audioLevelRef={pipeline.audioLevelRef}
          interimText={pipeline.interimText}
          hasStartedRecording={!!snapshot?.hasStartedRecording}
          takoAnnouncement={session.announcement}
        />
      </Suspense>
      <ModelErrorNotice error={pipeline.aiErrorMsg} onOpenSettings={onOpenSettings} />
    </SidebarLayout>
  );
}
