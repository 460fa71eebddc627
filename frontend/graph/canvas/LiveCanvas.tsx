// The working surface of a graph board: draws the graph store on the canvas
// component and turns the user's gestures into store actions.
import {
  Background,
  BackgroundVariant,
  ConnectionMode,
  PanOnScrollMode,
  ReactFlow,
  ReactFlowProvider,
  ViewportPortal,
  useReactFlow,
  type Edge,
  type Node,
} from "@xyflow/react";
import { memo, Suspense, useCallback, useLayoutEffect, useMemo, useRef, useState, type RefObject } from "react";
import { takeOverFirstBoard } from "./firstFrame";
import { useBoardStore } from "../../session/boardStore";
import { useFramePainted } from "../../ui/useFramePainted";
import { useGraphStore } from "../graphStore";
import type { BoardViewport, GraphNode, TopicRecord } from "../../model/types";
import { VISIBLE_ONLY_ABOVE, displayGraph, nonLiveCount, positionBelowLast } from "./canvasRules";
import { BottomToolbar, HonneOverlay, SelectionToolbar } from "./canvasParts";
import { CanvasMiniMap } from "./CanvasMiniMap";
import { CanvasOverlays } from "./CanvasOverlays";
import { drawnEdges, drawnNodes } from "./drawnGraph";
import { freshMilestones } from "./milestoneTiming";
import type { RecordingPhase } from "../../ui/recordingPhase";
import { useBoardPlacement } from "./useBoardPlacement";
import { visibleAreaOf } from "./canvasCovers";
import { useCanvasKeys } from "./useCanvasKeys";
import { freshConsolidation, resetConsolidation, useConsolidation } from "./useConsolidation";
import { useDeletion } from "./useDeletion";
import { useEmojiBursts } from "./useEmojiBursts";
import { useGraphChanges, useSupernodeOverrides } from "./useGraphChanges";
import { useImageInput } from "./useImageInput";
import { useLogDrop } from "./useLogDrop";
import { useMilestones } from "./useMilestones";
import { useNodeDrag, useNodePointer } from "./useNodeGestures";
import { useProgrammaticMoves } from "./useProgrammaticMoves";
import { useRootOperations } from "./useRootOperations";
import { useViewportCulling } from "./useViewportCulling";
import { useFollowMode, useViewportFollow } from "./useViewportFollow";
import { DriftFrame } from "./views/DriftFrame";
import { ElegantEdge } from "./views/ElegantEdge";
import { EmojiBurst } from "./views/EmojiBurst";
import { TessivoNode } from "./views/TessivoNode";
import { TopicFrames } from "./views/TopicFrames";
import { TopicSupernode } from "./views/TopicSupernode";
import { ZoomControls } from "./ZoomControls";
import type { Announcement } from "../../ui/announcements";

export type CanvasMode = "select" | "hand";

export interface LiveCanvasProps {
  activeBoardId: string;
  savedViewport?: BoardViewport;
  activeLogId?: string | null;
  onNodeHover?: (id: string | null) => void;
  onNodeSelect?: (id: string) => void;
  onFocusNodeReady?: (fn: (entryId: string) => void) => void;
  onExportPngReady?: (fn: () => Promise<string>) => void;
  onViewportSnapshotReady?: (fn: () => BoardViewport | undefined) => void;
  /** Called once the canvas component is set up (its first board drawn). */
  onReady?: () => void;
  onMilestoneReached?: (n: number) => void;
  canvasMode: CanvasMode;
  onCanvasModeChange: (mode: CanvasMode) => void;
  isRecording: boolean;
  onStartRecord: () => void;
  onStopRecord: () => void;
  recordingError?: boolean;
  recordingPhase?: RecordingPhase;
  isAnalyzing?: boolean;
  audioLevelRef?: RefObject<number>;
  interimText?: string;
  hasStartedRecording?: boolean;
  takoAnnouncement?: Announcement | null;
}

const nodeTypes = { tessivoNode: TessivoNode, topicSupernode: TopicSupernode };
const edgeTypes = { elegant: ElegantEdge, default: ElegantEdge };
const EMPTY_TOPICS: TopicRecord[] = [];

/** The canvas component's settings that never change. */
const FLOW_SETTINGS = {
  nodeTypes,
  edgeTypes,
  connectionMode: ConnectionMode.Loose,
  connectionRadius: 30,
  reconnectRadius: 14,
  edgesReconnectable: true,
  deleteKeyCode: ["Delete", "Backspace"],
  multiSelectionKeyCode: "Shift",
  selectionKeyCode: "Shift",
  panOnScroll: true,
  panOnScrollMode: PanOnScrollMode.Free,
  zoomActivationKeyCode: ["Control", "Meta"],
  zoomOnDoubleClick: false,
  minZoom: 0.12,
  maxZoom: 2.5,
  defaultViewport: { x: 0, y: 0, zoom: 1 },
  proOptions: { hideAttribution: true },
  defaultEdgeOptions: { type: "elegant", style: { stroke: "var(--accent)", strokeWidth: 1 } },
  onContextMenu: (e: React.MouseEvent) => e.preventDefault(),
};

function readTopicFramesFlag(): boolean {
  try {
    return localStorage.getItem("tessivo_show_topic_frames") === "1";
  } catch {
    return false;
  }
}

/** The viewport and the board's timers: what the canvas does apart from input on the graph. */
function useCanvasSurface(
  props: LiveCanvasProps,
  containerRef: RefObject<HTMLDivElement | null>,
  nodes: readonly GraphNode[],
  minimapShown: { readonly current: boolean },
) {
  const { activeBoardId, isRecording, onCanvasModeChange } = props;
  const flow = useReactFlow<Node>();
  const nonLive = useMemo(() => nonLiveCount(nodes), [nodes]);
  const area = useCallback(() => visibleAreaOf(containerRef.current, minimapShown.current), [containerRef, minimapShown]);
  const moves = useProgrammaticMoves(flow, area);
  const follow = useFollowMode({ containerRef, moves, onCanvasModeChange, initial: props.savedViewport?.followMode });
  const { clearBursts, ...bursts } = useEmojiBursts(flow, containerRef);
  const milestones = useRef(freshMilestones());
  const consolidation = useRef(freshConsolidation());
  const onBoardSwitch = () => {
    clearBursts();
    resetConsolidation(consolidation);
  };
  const { setFollowMode } = follow;
  const { onFlowInit, placedBoard } = useBoardPlacement({ flow, activeBoardId, savedViewport: props.savedViewport, moves, setFollowMode, onBoardSwitch, onReady: props.onReady });
  const meetingOver = !isRecording && !props.isAnalyzing;
  useViewportFollow({ flow, containerRef, moves, nodes, nonLive, activeBoardId, meetingOver, onCanvasModeChange }, follow.followMode);
  const { onFocusNodeReady, onExportPngReady, onViewportSnapshotReady } = props;
  const followRef = follow.followRef;
  useRootOperations({ flow, containerRef, moves, followRef, placedBoard, activeBoardId, onFocusNodeReady, onExportPngReady, onViewportSnapshotReady });
  const celebrating = useMilestones(milestones, nonLive, activeBoardId, props.onMilestoneReached);
  useConsolidation(consolidation, nonLive, activeBoardId, isRecording);

  const addNodeBelowLast = useCallback(() => {
    const pos = positionBelowLast(useGraphStore.getState().nodes);
    if (pos) {
      useGraphStore.getState().addManualNode(pos);
      return;
    }
    const r = containerRef.current?.getBoundingClientRect();
    const p = flow.screenToFlowPosition({ x: (r?.left ?? 0) + (r?.width ?? 0) / 2, y: (r?.top ?? 0) + (r?.height ?? 0) / 2 });
    useGraphStore.getState().addManualNode(p);
  }, [flow, containerRef]);
  return { flow, moves, follow, bursts, onFlowInit, celebrating, addNodeBelowLast };
}

// eslint-disable-next-line max-lines-per-function -- one element tree (the canvas, its overlays and toolbars), read top to bottom
function CanvasInner(props: LiveCanvasProps) {
  const { activeBoardId, activeLogId, canvasMode, isRecording } = props;
  const containerRef = useRef<HTMLDivElement>(null);
  const topics = useBoardStore((s) => s.snapshots[activeBoardId]?.topics ?? EMPTY_TOPICS);
  const nodes = useGraphStore((s) => s.nodes);
  const edges = useGraphStore((s) => s.edges);
  const [overrides, setOverrides] = useSupernodeOverrides(nodes);
  const [minimap, setMinimap] = useState(true);
  const minimapShown = useRef(minimap);
  minimapShown.current = minimap;
  const { flow, moves, follow, bursts, onFlowInit, celebrating, addNodeBelowLast } = useCanvasSurface(props, containerRef, nodes, minimapShown);
  // The zoom buttons do not end follow mode, but the zoom they leave is the user's.
  const zoomByUser = useCallback(
    (ms: number) => {
      moves.mark(ms);
      moves.chosenByUser.current = true;
    },
    [moves],
  );
  const [showFrames] = useState(readTopicFramesFlag);
  // The board's saved viewport from the start, so its first frame is already in place.
  const [startViewport] = useState(() => {
    const v = props.savedViewport;
    return v ? { x: v.x, y: v.y, zoom: v.zoom } : FLOW_SETTINGS.defaultViewport;
  });

  const display = useMemo(() => displayGraph(nodes, edges, topics), [nodes, edges, topics]);
  const drawnRef = useRef(display.nodes);
  drawnRef.current = display.nodes;
  const toggleMinimap = useCallback(() => setMinimap((v) => !v), []);
  useCanvasKeys(drawnRef, addNodeBelowLast, toggleMinimap);
  const image = useImageInput(flow, containerRef);
  useLogDrop(flow);
  const changes = useGraphChanges(display.supernodes, setOverrides);
  const deletion = useDeletion();
  const { preview, ...drag } = useNodeDrag();
  const { hoveredId, ...pointer } = useNodePointer(activeBoardId, props.onNodeHover, props.onNodeSelect);
  const shownNodes = useMemo(() => drawnNodes(display, activeLogId, overrides), [display, activeLogId, overrides]);
  const shownEdges = useMemo(() => drawnEdges(display.edges, hoveredId, preview), [display.edges, hoveredId, preview]);
  const collapseTopic = useCallback(
    (topicId: string) => useBoardStore.getState().setTopicCollapsed(activeBoardId, topicId, true),
    [activeBoardId],
  );

  const isEmpty = nodes.every((n) => n.data.isLive || n.data.isSticker);
  // A large board (an imported log, say) draws only what the viewport shows.
  const onlyVisible = shownNodes.length > VISIBLE_ONLY_ABOVE;
  const culled = useViewportCulling(shownNodes, shownEdges, onlyVisible);
  const hand = canvasMode === "hand";
  // The board itself first; the map, the toolbars and Tako fill in once it is painted.
  const painted = useFramePainted();
  return (
    <div
      ref={containerRef}
      className={`tvo-canvas ${hand ? "tvo-canvas-hand" : "tvo-canvas-select"}` + (isRecording ? " tvo-recording" : "")}
      {...image}
    >
      <ReactFlow
        {...FLOW_SETTINGS}
        defaultViewport={startViewport}
        onInit={onFlowInit}
        nodes={culled.nodes}
        edges={culled.edges as never}
        onNodesChange={changes.onNodesChange}
        onEdgesChange={changes.onEdgesChange as never}
        onBeforeDelete={deletion.onBeforeDelete as never}
        onNodesDelete={deletion.onNodesDelete}
        onEdgesDelete={deletion.onEdgesDelete as never}
        onConnect={changes.onConnect}
        onReconnect={changes.onReconnect as never}
        isValidConnection={changes.isValidConnection as never}
        {...drag}
        {...pointer}
        onMoveStart={follow.onMoveStart}
        onMoveEnd={follow.onMoveEnd}
        onlyRenderVisibleElements={onlyVisible}
        selectionOnDrag={!hand}
        panOnDrag={hand ? true : [1, 2]}
        edgesFocusable={canvasMode === "select"}
      >
        <Background variant={BackgroundVariant.Dots} gap={22} size={1.5} color="var(--canvas-dot)" bgColor="var(--canvas-bg)" />
        <ViewportPortal>
          {showFrames && <TopicFrames nodes={nodes} topics={topics} onCollapse={collapseTopic} />}
          <DriftFrame nodes={nodes} />
        </ViewportPortal>
        {painted && minimap && <CanvasMiniMap />}
        {painted && (
          <Suspense fallback={null}>
            <SelectionToolbar />
          </Suspense>
        )}
      </ReactFlow>
      {painted && (
        <>
          <Suspense fallback={null}>
            <HonneOverlay />
          </Suspense>
          <ZoomControls markProgrammatic={zoomByUser} />
        </>
      )}
      {bursts.bursts.map((b) => (
        <EmojiBurst key={b.key} emoji={b.emoji} x={b.x} y={b.y} onDone={() => bursts.endBurst(b.key)} />
      ))}
      {painted && (
        <>
          <CanvasOverlays
            isEmpty={isEmpty}
            isRecording={isRecording}
            hasStartedRecording={!!props.hasStartedRecording}
            isCelebrating={celebrating}
            recordingPhase={props.recordingPhase ?? (isRecording ? "listening" : "idle")}
            interimText={props.interimText ?? ""}
            announcement={props.takoAnnouncement}
          />
          <Suspense fallback={null}>
            <BottomToolbar
              followMode={follow.followMode}
              onResumeFollow={follow.resumeFollow}
              onAddNode={addNodeBelowLast}
              isRecording={isRecording}
              recordingError={!!props.recordingError}
              recordingPhase={props.recordingPhase}
              isAnalyzing={!!props.isAnalyzing}
              audioLevelRef={props.audioLevelRef}
              onStartRecord={props.onStartRecord}
              onStopRecord={props.onStopRecord}
            />
          </Suspense>
        </>
      )}
    </div>
  );
}

/**
 * What the canvas draws when it mounts, handed to the canvas component's store from the start:
 * handed as properties only, the nodes would wait for an effect and come a frame later. The
 * objects are those the first render passes, so the component keeps what it set up for them.
 * A board drawn only in part waits for its view instead.
 */
function firstGraph(activeBoardId: string, activeLogId: string | null | undefined): { nodes?: Node[]; edges?: Edge[] } {
  const { nodes, edges } = useGraphStore.getState();
  const topics = useBoardStore.getState().snapshots[activeBoardId]?.topics ?? EMPTY_TOPICS;
  const display = displayGraph(nodes, edges, topics);
  const shown = drawnNodes(display, activeLogId, {});
  if (shown.length > VISIBLE_ONLY_ABOVE) return {};
  return { nodes: shown, edges: drawnEdges(display.edges, null, null) as Edge[] };
}

/**
 * Renders again once, from a layout effect: React then runs the effects of the mount before the
 * browser paints, so the canvas component sets itself up (pan and zoom, measuring the nodes) for
 * the first frame, and the board shows in that frame rather than a frame or two later.
 */
function SetUpBeforePaint() {
  const [done, setDone] = useState(false);
  useLayoutEffect(() => {
    if (!done) setDone(true);
  }, [done]);
  return null;
}

/** The graph board's canvas (lazily loaded chunk). */
function LiveCanvas(props: LiveCanvasProps) {
  const [first] = useState(() => firstGraph(props.activeBoardId, props.activeLogId));
  // The first frame that shows this board replaces the one the page's entry drew of it.
  const [boardAtMount] = useState(props.activeBoardId);
  useLayoutEffect(() => takeOverFirstBoard(boardAtMount), [boardAtMount]);
  return (
    <ReactFlowProvider initialNodes={first.nodes} initialEdges={first.edges}>
      <CanvasInner {...props} />
      <SetUpBeforePaint />
    </ReactFlowProvider>
  );
}

/** Drawn again only when a property changes: the workspace around it draws far more often. */
export default memo(LiveCanvas);
