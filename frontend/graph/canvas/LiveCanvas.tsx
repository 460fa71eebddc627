// The working surface of a graph board: draws the graph store on the canvas
// component and turns the user's gestures into store actions.
import {
  Background,
  BackgroundVariant,
  ConnectionMode,
  MiniMap,
  PanOnScrollMode,
  ReactFlow,
  ReactFlowProvider,
  ViewportPortal,
  useReactFlow,
  type Connection,
  type EdgeChange,
  type EdgeChangeset,
  type Node,
  type NodeChange,
  type NodeChangeset,
  type OnMoveStart,
} from "@xyflow/react";
import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState, type RefObject } from "react";
import { useBoardStore } from "../boardStore";
import { useGraphStore } from "../graphStore";
import { useViewportCulling } from "./useViewportCulling";
import type { BoardViewport, GraphEdge, GraphNode, NodeTrigger, TopicRecord } from "../types";
import {
  crossedMilestone,
  displayGraph,
  findProximityTarget,
  nodeSize,
  nonLiveCount,
  positionBelowLast,
  type PlannedBridge,
  type ProximityTarget,
} from "./canvasRules";
import { connectByProximity, connectNodes, deleteWithBridges, planDeletion, reconnectEdge, selectNodesOnly } from "./canvasActions";
import { encodeImageFile } from "./imageEncode";
import { CanvasOverlays } from "./CanvasOverlays";
import { DriftFrame } from "./views/DriftFrame";
import { ElegantEdge } from "./views/ElegantEdge";
import { EmojiBurst } from "./views/EmojiBurst";
import { TessivoNode } from "./views/TessivoNode";
import { TopicFrames } from "./views/TopicFrames";
import { TopicSupernode } from "./views/TopicSupernode";
import { ZoomControls } from "./ZoomControls";
import type { RecordingPhase } from "./recordingPhase";

const BottomToolbar = lazy(() => import("./BottomToolbar"));
const SelectionToolbar = lazy(() => import("../NodeToolbar"));
const HonneOverlay = lazy(() => import("../honne/HonneOverlay"));

export type CanvasMode = "select" | "hand";

export interface LiveCanvasProps {
  activeBoardId: string;
  savedViewport?: BoardViewport;
  activeLogId?: string | null;
  onNodeHover?: (id: string | null) => void;
  onNodeSelect?: (id: string) => void;
  onFocusNodeReady?: (fn: (entryId: string) => void) => void;
  onExportPngReady?: (fn: () => Promise<string>) => void;
  onViewportSnapshotReady?: (fn: () => BoardViewport) => void;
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
  takoAnnouncement?: unknown;
}

const nodeTypes = { tessivoNode: TessivoNode, topicSupernode: TopicSupernode };
const edgeTypes = { elegant: ElegantEdge, default: ElegantEdge };
const EMPTY_TOPICS: TopicRecord[] = [];
const PREVIEW_ID = "__proximity_preview__";
/** Boards with more nodes than this draw only the nodes and edges in view. */
export const VISIBLE_ONLY_ABOVE = 400;

interface Burst {
  key: number;
  emoji: string;
  x: number;
  y: number;
}

function readTopicFramesFlag(): boolean {
  try {
    return localStorage.getItem("tessivo_show_topic_frames") === "1";
  } catch {
    return false;
  }
}

function isTypingTarget(t: EventTarget | null): boolean {
  const el = t as HTMLElement | null;
  if (!el || !el.tagName) return false;
  const tag = el.tagName.toLowerCase();
  return tag === "input" || tag === "textarea" || tag === "select" || el.isContentEditable;
}

function entryIdOf(n: GraphNode): string | undefined {
  return n.data.utteranceId ?? n.data.logId;
}

function boundsOf(nodes: readonly { position: { x: number; y: number }; w: number; h: number }[]) {
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (const n of nodes) {
    x0 = Math.min(x0, n.position.x);
    y0 = Math.min(y0, n.position.y);
    x1 = Math.max(x1, n.position.x + n.w);
    y1 = Math.max(y1, n.position.y + n.h);
  }
  return { x: x0, y: y0, width: Math.max(1, x1 - x0), height: Math.max(1, y1 - y0) };
}

function CanvasInner(props: LiveCanvasProps) {
  const { activeBoardId, savedViewport, activeLogId, canvasMode, onCanvasModeChange, isRecording } = props;
  const flow = useReactFlow<Node>();
  const containerRef = useRef<HTMLDivElement>(null);

  const nodes = useGraphStore((s) => s.nodes);
  const edges = useGraphStore((s) => s.edges);
  const topics = useBoardStore((s) => s.snapshots[activeBoardId]?.topics ?? EMPTY_TOPICS);

  const [followMode, setFollowMode] = useState(true);
  const followRef = useRef(true);
  followRef.current = followMode;
  const [minimap, setMinimap] = useState(true);
  const [showFrames] = useState(readTopicFramesFlag);
  const [hoveredId, setHoveredId] = useState<string | null>(null);
  const [preview, setPreview] = useState<ProximityTarget | null>(null);
  const [bursts, setBursts] = useState<Burst[]>([]);
  const [celebrateUntil, setCelebrateUntil] = useState(0);
  const [, setTick] = useState(0);
  const [superOverrides, setSuperOverrides] = useState<Record<string, { x: number; y: number; selected?: boolean }>>({});
  const programmatic = useRef(false);
  const progTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const bridgePlan = useRef<PlannedBridge[]>([]);
  const deletingIds = useRef<Set<string>>(new Set());
  const burstKey = useRef(0);

  const nonLive = useMemo(() => nonLiveCount(nodes), [nodes]);

  // Supernode drags live only until the graph changes again.
  useEffect(() => {
    setSuperOverrides((o) => (Object.keys(o).length ? {} : o));
  }, [nodes]);

  const markProgrammatic = useCallback((ms: number) => {
    programmatic.current = true;
    if (progTimer.current) clearTimeout(progTimer.current);
    progTimer.current = setTimeout(() => {
      programmatic.current = false;
      progTimer.current = null;
    }, ms);
  }, []);

  const centerOn = useCallback(
    (x: number, y: number, duration: number, zoom?: number) => {
      markProgrammatic(duration + 150);
      void flow.setCenter(x, y, { zoom: zoom ?? flow.getZoom(), duration });
    },
    [flow, markProgrammatic],
  );

  const display = useMemo(() => displayGraph(nodes, edges, topics), [nodes, edges, topics]);

  const drawnNodes = useMemo(() => {
    const out: Node[] = [];
    for (const n of display.nodes) {
      const active = !!activeLogId && (n.data.utteranceId === activeLogId || n.data.logId === activeLogId);
      out.push(active ? { ...n, data: { ...n.data, isActive: true } } : n);
    }
    for (const s of display.supernodes) {
      const o = superOverrides[s.id];
      out.push({
        id: s.id,
        type: "topicSupernode",
        position: o ? { x: o.x, y: o.y } : s.position,
        width: 280,
        height: 160,
        data: s.data,
        selected: o?.selected,
      });
    }
    return out;
  }, [display, activeLogId, superOverrides]);

  const drawnEdges = useMemo(() => {
    let out: GraphEdge[] = display.edges;
    if (hoveredId) {
      out = out.map((e) =>
        e.source === hoveredId || e.target === hoveredId ? { ...e, data: { ...e.data, hovered: true } } : e,
      );
    }
    if (preview) {
      out = [
        ...out,
        {
          id: PREVIEW_ID,
          source: preview.source,
          target: preview.target,
          sourceHandle: preview.sourceHandle,
          targetHandle: preview.targetHandle,
          type: "elegant",
          selectable: false,
          focusable: false,
          deletable: false,
          style: { stroke: "var(--accent)", strokeWidth: 1, opacity: 0.35 },
          data: { isPreview: true } as GraphEdge["data"],
        },
      ];
    }
    return out;
  }, [display.edges, hoveredId, preview]);

  // Board switch (and mount): restore or choose the viewport.
  const lastBoard = useRef<string | null>(null);
  const milestoneState = useRef({ reached: new Set<string>(), last: 0 });
  const consolidation = useRef<{ count: number; timer: ReturnType<typeof setTimeout> | null }>({ count: 0, timer: null });
  // React Flow ignores viewport calls until its pan and zoom are set up, which a
  // restored board at start-up can beat; so the first placement waits for onInit.
  const [flowReady, setFlowReady] = useState(false);
  const onFlowInit = useCallback(() => setFlowReady(true), []);
  useEffect(() => {
    if (!flowReady || lastBoard.current === activeBoardId) return;
    lastBoard.current = activeBoardId;
    programmatic.current = true;
    const release = () => markProgrammatic(80);
    setBursts([]);
    milestoneState.current = { reached: new Set(), last: 0 };
    if (consolidation.current.timer) clearTimeout(consolidation.current.timer);
    consolidation.current = { count: 0, timer: null };
    if (savedViewport) {
      setFollowMode(savedViewport.followMode ?? true);
      void flow.setViewport({ x: savedViewport.x, y: savedViewport.y, zoom: savedViewport.zoom });
      release();
      return;
    }
    setFollowMode(true);
    const g = useGraphStore.getState();
    const d = displayGraph(g.nodes, g.edges, useBoardStore.getState().snapshots[activeBoardId]?.topics ?? []);
    const fitItems = [
      ...d.nodes.filter((n) => !n.data.isLive).map((n) => ({ position: n.position, ...sizeWH(n) })),
      ...d.supernodes.map((s) => ({ position: s.position, w: 280, h: 160 })),
    ];
    if (fitItems.length > 0) {
      void flow.fitBounds(boundsOf(fitItems), { padding: 0.24, duration: 0 });
    } else {
      const el = containerRef.current;
      void flow.setViewport({ x: (el?.clientWidth ?? 0) / 2, y: (el?.clientHeight ?? 0) / 2, zoom: 1 });
    }
    release();
    // Only a board switch (or the flow becoming ready) moves the viewport here.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [activeBoardId, flowReady]);

  // The first node of an empty board is brought into view.
  const firstArmed = useRef(nonLive === 0);
  useEffect(() => {
    if (nonLive === 0) {
      firstArmed.current = true;
      return;
    }
    if (nonLive === 1 && firstArmed.current) {
      firstArmed.current = false;
      const n = useGraphStore.getState().nodes.find((x) => !x.data.isLive);
      if (!n) return;
      markProgrammatic(80);
      void flow.fitBounds(boundsOf([{ position: n.position, ...sizeWH(n) }]), { padding: 0.6, duration: 0 }).then(() => {
        const z = flow.getZoom();
        if (z < 0.6 || z > 1) {
          const c = { x: n.position.x + sizeWH(n).w / 2, y: n.position.y + sizeWH(n).h / 2 };
          void flow.setCenter(c.x, c.y, { zoom: Math.min(1, Math.max(0.6, z)), duration: 0 });
        }
      });
    } else firstArmed.current = false;
  }, [nonLive, flow, markProgrammatic]);

  // Follow the live node while recording.
  const live = nodes.find((n) => n.data.isLive);
  const liveY = live?.position.y;
  useEffect(() => {
    if (!followMode || !live || nonLive === 0) return;
    centerOn(live.position.x + 90, live.position.y + 30, 200);
    // Runs on the live node's vertical move, the count and the mode only.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [liveY, nonLive, followMode]);

  // While the viewport moves the nodes hold still, so that a frame restyles none of them.
  const onMoveStart: OnMoveStart = useCallback(
    (event) => {
      containerRef.current?.classList.add("tvo-canvas-moving");
      if (!event || programmatic.current || !followRef.current) return;
      setFollowMode(false);
      onCanvasModeChange("hand");
    },
    [onCanvasModeChange],
  );

  const onMoveEnd = useCallback(() => containerRef.current?.classList.remove("tvo-canvas-moving"), []);

  const resumeFollow = useCallback(() => {
    setFollowMode(true);
    onCanvasModeChange("select");
  }, [onCanvasModeChange]);

  const addNodeBelowLast = useCallback(() => {
    const pos = positionBelowLast(useGraphStore.getState().nodes);
    if (pos) {
      useGraphStore.getState().addManualNode(pos);
      return;
    }
    const el = containerRef.current;
    const r = el?.getBoundingClientRect();
    const p = flow.screenToFlowPosition({ x: (r?.left ?? 0) + (r?.width ?? 0) / 2, y: (r?.top ?? 0) + (r?.height ?? 0) / 2 });
    useGraphStore.getState().addManualNode(p);
  }, [flow]);

  // Operations handed to the root.
  const { onFocusNodeReady, onExportPngReady, onViewportSnapshotReady } = props;
  useEffect(() => {
    onFocusNodeReady?.((entryId: string) => {
      const hits = useGraphStore.getState().nodes.filter((n) => !n.data.isLive && (n.data.utteranceId === entryId || n.data.logId === entryId));
      if (hits.length === 0) return;
      if (hits.length === 1) {
        centerOn(hits[0].position.x + 90, hits[0].position.y + 30, 400, 1.4);
        return;
      }
      markProgrammatic(550);
      void flow.fitBounds(boundsOf(hits.map((n) => ({ position: n.position, ...sizeWH(n) }))), { padding: 0.4, duration: 400 });
    });
  }, [onFocusNodeReady, centerOn, flow, markProgrammatic]);
  useEffect(() => {
    onExportPngReady?.(async () => {
      const root = containerRef.current;
      const el =
        (root?.querySelector(".react-flow") as HTMLElement | null) ??
        (root?.querySelector(".react-flow__viewport") as HTMLElement | null) ??
        root;
      if (!el) throw new Error("canvas not ready");
      const { toPng } = await import("html-to-image");
      const bg = getComputedStyle(el).getPropertyValue("--canvas-bg").trim();
      return toPng(el, { pixelRatio: 2, backgroundColor: bg || "#ffffff", cacheBust: true });
    });
  }, [onExportPngReady]);
  useEffect(() => {
    onViewportSnapshotReady?.(() => {
      const v = flow.getViewport();
      return { x: v.x, y: v.y, zoom: v.zoom, followMode: followRef.current };
    });
  }, [onViewportSnapshotReady, flow]);

  // Milestones.
  const { onMilestoneReached } = props;
  useEffect(() => {
    const st = milestoneState.current;
    const r = st.last;
    st.last = nonLive;
    const m = crossedMilestone(r, nonLive);
    if (m === null) return;
    const key = `${activeBoardId || "_"}:${m}`;
    if (st.reached.has(key)) return;
    st.reached.add(key);
    const until = Date.now() + 1600;
    setCelebrateUntil(until);
    const t = setTimeout(() => setTick((x) => x + 1), 1650);
    onMilestoneReached?.(m);
    return () => clearTimeout(t);
  }, [nonLive, activeBoardId, onMilestoneReached]);

  // Duplicate consolidation once the count settles at 8 or more.
  useEffect(() => {
    const c = consolidation.current;
    if (c.timer) {
      clearTimeout(c.timer);
      c.timer = null;
    }
    if (nonLive < 8 || nonLive === c.count) return;
    c.timer = setTimeout(() => {
      c.timer = null;
      c.count = nonLive;
      useGraphStore.getState().consolidateDuplicates();
    }, 7000);
  }, [nonLive, activeBoardId]);
  const wasRecording = useRef(isRecording);
  useEffect(() => {
    const was = wasRecording.current;
    wasRecording.current = isRecording;
    if (!was || isRecording || nonLive < 8) return;
    const t = setTimeout(() => {
      consolidation.current.count = nonLive;
      useGraphStore.getState().consolidateDuplicates();
    }, 1200);
    return () => clearTimeout(t);
    // A change of the count before then cancels it.
  }, [isRecording, nonLive]);

  useEffect(
    () => () => {
      if (consolidation.current.timer) clearTimeout(consolidation.current.timer);
      if (progTimer.current) clearTimeout(progTimer.current);
    },
    [],
  );

  // Keys N, M and Ctrl+A.
  const drawnRef = useRef(display.nodes);
  drawnRef.current = display.nodes;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.altKey || e.isComposing || isTypingTarget(e.target)) return;
      if ((e.metaKey || e.ctrlKey) && !e.shiftKey && (e.key === "a" || e.key === "A")) {
        e.preventDefault();
        selectNodesOnly(drawnRef.current);
        return;
      }
      if (e.metaKey || e.ctrlKey) return;
      if (e.key === "n") {
        e.preventDefault();
        addNodeBelowLast();
      } else if (e.key === "m" || e.key === "M") {
        e.preventDefault();
        setMinimap((v) => !v);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [addNodeBelowLast]);

  // Images: paste and drop.
  const addPastedImage = useCallback(
    async (file: File, clientX: number, clientY: number) => {
      const img = await encodeImageFile(file);
      if (!img) return;
      const p = flow.screenToFlowPosition({ x: clientX, y: clientY });
      const zoom = flow.getZoom();
      useGraphStore.getState().addImageNode({ x: p.x - img.width / 2 / zoom, y: p.y - img.height / 2 / zoom }, img.dataUrl);
    },
    [flow],
  );
  useEffect(() => {
    const onPaste = (e: ClipboardEvent) => {
      if (isTypingTarget(e.target)) return;
      const items = e.clipboardData?.items;
      if (!items) return;
      for (const item of Array.from(items)) {
        if (item.kind === "file" && item.type.startsWith("image/")) {
          const file = item.getAsFile();
          if (!file) continue;
          e.preventDefault();
          const r = containerRef.current?.getBoundingClientRect();
          void addPastedImage(file, (r?.left ?? 0) + (r?.width ?? 0) / 2, (r?.top ?? 0) + (r?.height ?? 0) / 2);
          return;
        }
      }
    };
    window.addEventListener("paste", onPaste);
    return () => window.removeEventListener("paste", onPaste);
  }, [addPastedImage]);

  const onDragOver = useCallback((e: React.DragEvent) => {
    const items = Array.from(e.dataTransfer?.items ?? []);
    if (items.some((i) => i.kind === "file" && i.type.startsWith("image/"))) {
      e.preventDefault();
      e.dataTransfer.dropEffect = "copy";
    }
  }, []);
  const onDrop = useCallback(
    (e: React.DragEvent) => {
      const file = Array.from(e.dataTransfer?.files ?? []).find((f) => f.type.startsWith("image/"));
      if (!file) return;
      e.preventDefault();
      void addPastedImage(file, e.clientX, e.clientY);
    },
    [addPastedImage],
  );

  // Log entries dropped from the sidebar; emoji bursts from the graph store.
  useEffect(() => {
    const onLogDrop = (e: Event) => {
      const d = (e as CustomEvent).detail as { text?: string; trigger?: NodeTrigger | null; clientX?: number; clientY?: number } | undefined;
      if (!d || typeof d.text !== "string" || typeof d.clientX !== "number" || typeof d.clientY !== "number") return;
      const p = flow.screenToFlowPosition({ x: d.clientX, y: d.clientY });
      useGraphStore.getState().addManualNode(p, d.text, d.trigger ?? null);
    };
    const onEmoji = (e: Event) => {
      const d = (e as CustomEvent).detail as { emoji?: string; nodeId?: string } | undefined;
      if (!d?.emoji || !d.nodeId) return;
      const n = flow.getInternalNode(d.nodeId);
      const el = containerRef.current;
      if (!n || !el) return;
      const w = n.measured?.width ?? n.width ?? 140;
      const h = n.measured?.height ?? n.height ?? 44;
      const abs = n.internals.positionAbsolute;
      const s = flow.flowToScreenPosition({ x: abs.x + w / 2, y: abs.y + h / 2 });
      const r = el.getBoundingClientRect();
      const key = ++burstKey.current;
      setBursts((b) => [...b, { key, emoji: d.emoji!, x: s.x - r.left, y: s.y - r.top }]);
    };
    window.addEventListener("tessivo:log-drop", onLogDrop);
    window.addEventListener("tessivo:emoji-node", onEmoji);
    return () => {
      window.removeEventListener("tessivo:log-drop", onLogDrop);
      window.removeEventListener("tessivo:emoji-node", onEmoji);
    };
  }, [flow]);

  // Change sets from the canvas component.
  const onNodesChange = useCallback((changes: NodeChangeset<Node>) => {
    const toStore: NodeChange<GraphNode>[] = [];
    const superPatch: Record<string, { x?: number; y?: number; selected?: boolean }> = {};
    const g = useGraphStore.getState();
    for (const c of changes.toArray()) {
      if (c.type === "remove") continue; // deletions go through deleteNodes
      if ("id" in c && c.id.startsWith("super-")) {
        if (c.type === "position" && c.position) superPatch[c.id] = { ...superPatch[c.id], ...c.position };
        if (c.type === "select") superPatch[c.id] = { ...superPatch[c.id], selected: c.selected };
        continue;
      }
      if (c.type === "position" && c.dragging) {
        const n = g.nodes.find((x) => x.id === c.id);
        if (n && !n.data.lockedByUser) g.lockNode(c.id);
      }
      toStore.push(c as NodeChange<GraphNode>);
    }
    if (toStore.length) useGraphStore.getState().applyCanvasNodeChanges(toStore);
    if (Object.keys(superPatch).length) {
      setSuperOverrides((o) => {
        const next = { ...o };
        for (const [id, p] of Object.entries(superPatch)) {
          const base = next[id] ?? display.supernodes.find((s) => s.id === id)?.position ?? { x: 0, y: 0 };
          next[id] = { x: p.x ?? base.x, y: p.y ?? base.y, selected: p.selected ?? next[id]?.selected };
        }
        return next;
      });
    }
  }, [display.supernodes]);

  const onEdgesChange = useCallback((changes: EdgeChangeset<GraphEdge>) => {
    const keep = changes.toArray().filter((c: EdgeChange<GraphEdge>) => c.type !== "remove" && !("id" in c && c.id === PREVIEW_ID));
    if (keep.length) useGraphStore.getState().applyCanvasEdgeChanges(keep);
  }, []);

  const onBeforeDelete = useCallback(async ({ nodes: del, edges: delEdges }: { nodes: Node[]; edges: GraphEdge[] }) => {
    const graphNodes = del.filter((n) => !n.id.startsWith("super-"));
    const ids = graphNodes.map((n) => n.id);
    bridgePlan.current = planDeletion(ids);
    deletingIds.current = new Set(ids);
    return { nodes: graphNodes, edges: delEdges.filter((e) => e.id !== PREVIEW_ID && !e.source.startsWith("super-") && !e.target.startsWith("super-")) };
  }, []);

  const onNodesDelete = useCallback((del: Node[]) => {
    const ids = del.map((n) => n.id).filter((id) => !id.startsWith("super-"));
    const plan = bridgePlan.current;
    bridgePlan.current = [];
    deleteWithBridges(ids, plan);
  }, []);

  const onEdgesDelete = useCallback((del: GraphEdge[]) => {
    const gone = deletingIds.current;
    // Edges of deleted nodes leave with them in one undo step.
    const ids = del.filter((e) => !gone.has(e.source) && !gone.has(e.target) && e.id !== PREVIEW_ID).map((e) => e.id);
    queueMicrotask(() => {
      deletingIds.current = new Set();
    });
    if (ids.length) useGraphStore.getState().deleteEdges(ids);
  }, []);

  const isValidConnection = useCallback((c: Connection | GraphEdge) => c.source !== c.target, []);
  const onConnect = useCallback((c: Connection) => {
    if (c.source.startsWith("super-") || c.target.startsWith("super-")) return;
    connectNodes(c);
  }, []);
  const onReconnect = useCallback((old: GraphEdge, c: Connection) => reconnectEdge(old, c), []);

  // Dragging: one undo step, locks, proximity connect.
  const graphNodeOf = (n: Node): GraphNode | null => (n.id.startsWith("super-") ? null : (n as GraphNode));
  const onNodeDragStart = useCallback((_: unknown, n: Node) => {
    if (graphNodeOf(n)) useGraphStore.getState().pushUndo();
  }, []);
  const onNodeDrag = useCallback((_: unknown, n: Node) => {
    const gn = graphNodeOf(n);
    if (!gn) return;
    const g = useGraphStore.getState();
    const t = findProximityTarget(gn, g.nodes, g.edges);
    setPreview((p) =>
      p?.source === t?.source && p?.target === t?.target && p?.sourceHandle === t?.sourceHandle && p?.targetHandle === t?.targetHandle ? p : t,
    );
  }, []);
  const onNodeDragStop = useCallback((_: unknown, n: Node) => {
    setPreview(null);
    const gn = graphNodeOf(n);
    if (gn) connectByProximity(gn);
  }, []);

  const { onNodeHover, onNodeSelect } = props;
  const onNodeMouseEnter = useCallback(
    (_: unknown, n: Node) => {
      const gn = graphNodeOf(n);
      if (!gn) return;
      setHoveredId(n.id);
      onNodeHover?.(entryIdOf(gn) ?? null);
    },
    [onNodeHover],
  );
  const onNodeMouseLeave = useCallback(() => {
    setHoveredId(null);
    onNodeHover?.(null);
  }, [onNodeHover]);
  const onNodeClick = useCallback(
    (_: unknown, n: Node) => {
      const gn = graphNodeOf(n);
      if (!gn || gn.data.isLive) return;
      const id = entryIdOf(gn);
      if (id) onNodeSelect?.(id);
    },
    [onNodeSelect],
  );
  const onNodeDoubleClick = useCallback(
    (_: unknown, n: Node) => {
      if (!n.id.startsWith("super-")) return;
      const topicId = (n.data as { topicId?: string }).topicId;
      if (topicId) useBoardStore.getState().setTopicCollapsed(activeBoardId, topicId, false);
    },
    [activeBoardId],
  );

  const collapseTopic = useCallback(
    (topicId: string) => useBoardStore.getState().setTopicCollapsed(activeBoardId, topicId, true),
    [activeBoardId],
  );

  const celebrating = celebrateUntil > Date.now();
  const isEmpty = nodes.every((n) => n.data.isLive || n.data.isSticker);
  // A large board (an imported log, say) draws only what the viewport shows.
  const onlyVisible = drawnNodes.length > VISIBLE_ONLY_ABOVE;
  const culled = useViewportCulling(drawnNodes, drawnEdges, onlyVisible);
  const hand = canvasMode === "hand";

  return (
    <div
      ref={containerRef}
      className={`tvo-canvas ${hand ? "tvo-canvas-hand" : "tvo-canvas-select"}` + (isRecording ? " tvo-recording" : "")}
      onDragOver={onDragOver}
      onDrop={onDrop}
    >
      <ReactFlow
        onInit={onFlowInit}
        nodes={culled.nodes}
        edges={culled.edges as never}
        nodeTypes={nodeTypes}
        edgeTypes={edgeTypes}
        onNodesChange={onNodesChange}
        onEdgesChange={onEdgesChange as never}
        onBeforeDelete={onBeforeDelete as never}
        onNodesDelete={onNodesDelete}
        onEdgesDelete={onEdgesDelete as never}
        onConnect={onConnect}
        onReconnect={onReconnect as never}
        isValidConnection={isValidConnection as never}
        connectionMode={ConnectionMode.Loose}
        connectionRadius={30}
        reconnectRadius={14}
        edgesReconnectable
        onNodeDragStart={onNodeDragStart}
        onNodeDrag={onNodeDrag}
        onNodeDragStop={onNodeDragStop}
        onNodeMouseEnter={onNodeMouseEnter}
        onNodeMouseLeave={onNodeMouseLeave}
        onNodeClick={onNodeClick}
        onNodeDoubleClick={onNodeDoubleClick}
        onMoveStart={onMoveStart}
        onMoveEnd={onMoveEnd}
        onlyRenderVisibleElements={onlyVisible}
        deleteKeyCode={["Delete", "Backspace"]}
        multiSelectionKeyCode="Shift"
        selectionKeyCode="Shift"
        selectionOnDrag={!hand}
        panOnDrag={hand ? true : [1, 2]}
        panOnScroll
        panOnScrollMode={PanOnScrollMode.Free}
        zoomActivationKeyCode={["Control", "Meta"]}
        zoomOnDoubleClick={false}
        minZoom={0.12}
        maxZoom={2.5}
        defaultViewport={{ x: 0, y: 0, zoom: 1 }}
        proOptions={{ hideAttribution: true }}
        edgesFocusable={canvasMode === "select"}
        defaultEdgeOptions={{ type: "elegant", style: { stroke: "var(--accent)", strokeWidth: 1 } }}
        onContextMenu={(e) => e.preventDefault()}
      >
        <Background variant={BackgroundVariant.Dots} gap={22} size={1.5} color="var(--canvas-dot)" bgColor="var(--canvas-bg)" />
        <ViewportPortal>
          {showFrames && <TopicFrames nodes={nodes} topics={topics} onCollapse={collapseTopic} />}
          <DriftFrame nodes={nodes} />
        </ViewportPortal>
        {minimap && (
          <MiniMap
            pannable
            zoomable
            position="top-right"
            style={{ width: 180, height: 130, margin: 16 }}
            nodeColor={minimapColour}
            nodeStrokeColor="var(--accent)"
            nodeStrokeWidth={1.5}
            nodeBorderRadius={8}
            maskColor="rgba(var(--bg-app-rgb), 0.6)"
            maskStrokeColor="var(--accent)"
            maskStrokeWidth={1.5}
          />
        )}
        <Suspense fallback={null}>
          <SelectionToolbar />
        </Suspense>
      </ReactFlow>
      <Suspense fallback={null}>
        <HonneOverlay />
      </Suspense>
      <ZoomControls markProgrammatic={markProgrammatic} />
      {bursts.map((b) => (
        <EmojiBurst key={b.key} emoji={b.emoji} x={b.x} y={b.y} onDone={() => setBursts((all) => all.filter((x) => x.key !== b.key))} />
      ))}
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
          followMode={followMode}
          onResumeFollow={resumeFollow}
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
    </div>
  );
}

function sizeWH(n: GraphNode): { w: number; h: number } {
  return nodeSize(n);
}

function minimapColour(n: Node): string {
  const d = n.data as GraphNode["data"];
  if (d?.isLive) return "var(--accent)";
  switch (d?.trigger) {
    case "anchor":
      return "var(--node-anchor-border)";
    case "branch":
      return "var(--node-branch-border)";
    case "contrast":
      return "var(--node-contrast-border)";
    case "summary":
      return "var(--node-summary-border)";
    default:
      return "var(--accent-soft)";
  }
}

/** The graph board's canvas (lazily loaded chunk). */
export default function LiveCanvas(props: LiveCanvasProps) {
  return (
    <ReactFlowProvider>
      <CanvasInner {...props} />
    </ReactFlowProvider>
  );
}
