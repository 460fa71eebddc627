// The open board's view, by its kind: the celestial map, the minutes, or the graph
// canvas beside its log.
import { Suspense, useCallback, useMemo } from "react";
import type { BoardMeta, BoardSnapshot, BoardViewport } from "../../../model/types";
import { milestoneText } from "../../../graph/canvas/canvasRules";
import LiveCanvasLazy from "../../workspace/liveCanvasLazy";
import { SidebarLayout } from "../../chrome/SidebarLayout";
import { ModelErrorNotice } from "../../../ui/mascot/ModelErrorNotice";
import { useFramePainted } from "../../../ui/useFramePainted";
import { CelestialCanvas, LogSidebar, TranscriptView } from "./lazyViews";
import type { RecordingSession } from "../recording/useRecordingSession";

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

/** The board's saved viewport, the same object while its values stay: the canvas is drawn again only for what changed. */
function useSteadyViewport(v: BoardViewport | undefined): BoardViewport | undefined {
  const { x, y, zoom, followMode, chosenByUser } = v ?? {};
  return useMemo(() => {
    if (x === undefined || y === undefined || zoom === undefined) return undefined;
    // An older file may lack the flags; the copy lacks them too.
    const out = { x, y, zoom } as BoardViewport;
    if (followMode !== undefined) out.followMode = followMode;
    if (chosenByUser !== undefined) out.chosenByUser = chosenByUser;
    return out;
  }, [x, y, zoom, followMode, chosenByUser]);
}

function GraphBoard({ kind, boardId, snapshot, session, canvasMode, setCanvasMode, sideOpen, setSideOpen, onOpenSettings, onCanvasReady }: BoardViewProps) {
  const { pipeline, canvas, announce } = session;
  // Every handler keeps its identity across renders, so the canvas and the log, both memoised,
  // draw again only when what they show changes, not whenever the workspace does.
  const { setActiveId, handleImport } = pipeline;
  const onEntry = useCallback((id: string | null) => setActiveId(id), [setActiveId]);
  const onEntryClick = useCallback(
    (id: string) => {
      setActiveId(id);
      canvas.current.focus?.(id);
    },
    [setActiveId, canvas],
  );
  const onSidebarToggle = useCallback(() => setSideOpen(false), [setSideOpen]);
  const onFocusNodeReady = useCallback((fn: (id: string) => void) => void (canvas.current.focus = fn), [canvas]);
  const onExportPngReady = useCallback((fn: () => Promise<string>) => void (canvas.current.png = fn), [canvas]);
  const onViewportSnapshotReady = useCallback((fn: () => BoardViewport | undefined) => void (canvas.current.viewport = fn), [canvas]);
  const onMilestone = useCallback(
    (m: number) => announce({ id: `milestone-${m}-${Date.now()}`, text: milestoneText(m), durationMs: 3500 }),
    [announce],
  );
  const savedViewport = useSteadyViewport(snapshot?.boardViewport);
  // The log fills in once the board's first frame is up.
  const painted = useFramePainted();
  const sidebar = painted && (
    <Suspense fallback={<Spinner />}>
      <LogSidebar
        entries={pipeline.entries}
        interimText={pipeline.interimText}
        activeId={pipeline.activeId}
        onEntryHover={onEntry}
        onEntryClick={onEntryClick}
        onSidebarToggle={onSidebarToggle}
        onImport={handleImport}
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
          savedViewport={savedViewport}
          activeLogId={pipeline.activeId}
          onNodeHover={onEntry}
          onNodeSelect={onEntry}
          onFocusNodeReady={onFocusNodeReady}
          onExportPngReady={onExportPngReady}
          onViewportSnapshotReady={onViewportSnapshotReady}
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
