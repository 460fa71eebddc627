// The graph of the board in the active tab, with its undo and redo history.
// Every change replaces the records it touches; snapshots share unchanged records.
import { EdgeChangeset, NodeChangeset, type EdgeChange, type NodeChange } from "@xyflow/react";
import { create } from "zustand";
import { findDuplicateGroups, type LabelSimilarity } from "./consolidate";
import { LIVE_NODE_ID, makeId } from "./ids";
import { layoutTree, nodeSize } from "./layout";
import { mergeGroups } from "./mergeGroups";
import { cutWithEllipsis } from "./textCut";
import type {
  EdgeStyle,
  GraphEdge,
  GraphEdgeData,
  GraphNode,
  GraphNodeData,
  GraphSnapshot,
  NodeTrigger,
} from "./types";

export const UNDO_LIMIT = 50;
export const MAX_CAPTURED_LABEL = 40;
export const EMOJI_EVENT = "tessivo:emoji-node";
export const EMOJI_EVENT_DELAY_MS = 120;
export const NODE_TYPE = "tessivoNode";

export const TREE_EDGE_STYLE: EdgeStyle = {
  stroke: "var(--accent)",
  strokeWidth: 1.4,
  opacity: 0.78,
  strokeLinecap: "round",
  strokeLinejoin: "round",
};
export const STICKY_EDGE_STYLE: EdgeStyle = { stroke: "var(--accent)", strokeWidth: 1.2, opacity: 0.42 };

export interface ConsolidationResult {
  clusters: number;
  merged: number;
}

export interface GraphState {
  nodes: GraphNode[];
  edges: GraphEdge[];
  logIdToNodeId: Record<string, string>;
  liveNodeId: string | null;
  editingNodeId: string | null;
  undoStack: GraphSnapshot[];
  redoStack: GraphSnapshot[];

  pushUndo(): void;
  undo(): void;
  redo(): void;
  clearUndoHistory(): void;

  captureNode(label: string, logId: string, parentLogId?: string | null, emoji?: string, speakerId?: string): string;
  addManualNode(position: { x: number; y: number }, label?: string, trigger?: NodeTrigger | null, large?: boolean): string;
  addKnowledgeSticky(nodeId: string, label: string, sourceUrl?: string, thumbnailUrl?: string, facts?: string[]): string;
  addImageNode(position: { x: number; y: number }, imageData: string): string;
  setLiveNodeText(text: string, utteranceId?: string): void;
  clearLiveNode(): void;
  updateNodeLabel(id: string, label: string): void;
  updateNodeTrigger(id: string, trigger: NodeTrigger | null): void;
  updateNodeAccent(id: string, accent: NodeTrigger | null): void;
  updateNodeSize(id: string, large: boolean): void;
  lockNode(id: string): void;
  assignTopicId(ids: readonly string[], topicId: string): void;
  markNodeAsKnowledge(id: string, sourceUrl?: string, thumbnailUrl?: string): void;
  boostNodeVitality(id: string, amount: number): void;
  setEditingNodeId(id: string | null): void;
  placeChildrenBelowParent(parentId: string, childIds: readonly string[], mode?: "tree" | "row"): void;
  deleteNodes(ids: readonly string[]): void;
  mergeNodes(ids: readonly string[], label: string): void;
  relayoutGraph(): void;
  consolidateDuplicates(threshold?: number): ConsolidationResult;

  addEdge(edge: GraphEdge): void;
  deleteEdges(ids: readonly string[]): void;
  setEdges(edges: GraphEdge[]): void;
  updateEdgeStyle(id: string, stylePatch: EdgeStyle): void;
  markEdgeAsKnowledge(sourceId: string, targetId: string): void;
  reparentNodeById(nodeId: string, newParentId: string | null): void;

  /** A change set of the canvas component, or a plain list of its changes. */
  applyCanvasNodeChanges(changes: NodeChangeset<GraphNode> | NodeChange<GraphNode>[]): void;
  applyCanvasEdgeChanges(changes: EdgeChangeset<GraphEdge> | EdgeChange<GraphEdge>[]): void;

  /** Whole-graph replacement (board load, recording reset, import, sample); leaves the stacks alone. */
  replaceGraph(graph: Partial<GraphSnapshot>, options?: { clearEditing?: boolean }): void;
}

let labelSimilarity: LabelSimilarity | undefined; // unset: the text analysis similarity, indexed

/** The text analysis supplies the label similarity that duplicate consolidation uses. */
export function registerLabelSimilarity(fn: LabelSimilarity): void {
  labelSimilarity = fn;
}

function withoutLive(nodes: readonly GraphNode[]): GraphNode[] {
  return nodes.filter((n) => n.id !== LIVE_NODE_ID && !n.data.isLive);
}

function liveOf(nodes: readonly GraphNode[]): GraphNode | undefined {
  for (let i = nodes.length - 1; i >= 0; i--) if (nodes[i].id === LIVE_NODE_ID || nodes[i].data.isLive) return nodes[i];
  return undefined;
}

function snapshotOf(s: Pick<GraphState, "nodes" | "edges" | "logIdToNodeId">): GraphSnapshot {
  return { nodes: withoutLive(s.nodes), edges: [...s.edges], logIdToNodeId: { ...s.logIdToNodeId } };
}

function patchNode(nodes: GraphNode[], id: string, patch: (d: GraphNodeData) => Partial<GraphNodeData>): GraphNode[] {
  const i = nodes.findIndex((n) => n.id === id);
  if (i < 0) return nodes;
  const out = nodes.slice();
  out[i] = { ...nodes[i], data: { ...nodes[i].data, ...patch(nodes[i].data) } };
  return out;
}

function baseData(label: string, logId: string): GraphNodeData {
  return { label, trigger: null, tone: "exploring", lockedByUser: false, logId };
}

function treeEdge(parentId: string, childId: string): GraphEdge {
  return {
    id: `e-${parentId}-${childId}`,
    source: parentId,
    target: childId,
    sourceHandle: "bottom",
    targetHandle: "top",
    style: TREE_EDGE_STYLE,
    data: { kind: "structure" },
  };
}

function emitEmojiLater(emoji: string, nodeId: string): void {
  setTimeout(() => {
    if (typeof window === "undefined") return;
    window.dispatchEvent(new CustomEvent(EMOJI_EVENT, { detail: { emoji, nodeId } }));
  }, EMOJI_EVENT_DELAY_MS);
}

export const useGraphStore = create<GraphState>()((set, get) => {
  const record = () => {
    const s = get();
    const undoStack = [...s.undoStack, snapshotOf(s)];
    if (undoStack.length > UNDO_LIMIT) undoStack.splice(0, undoStack.length - UNDO_LIMIT);
    set({ undoStack, redoStack: [] });
  };

  const updateData = (id: string, patch: (d: GraphNodeData) => Partial<GraphNodeData>) => {
    const nodes = patchNode(get().nodes, id, patch);
    if (nodes !== get().nodes) set({ nodes });
  };

  return {
    nodes: [],
    edges: [],
    logIdToNodeId: {},
    liveNodeId: null,
    editingNodeId: null,
    undoStack: [],
    redoStack: [],

    pushUndo: record,

    undo() {
      const s = get();
      if (s.undoStack.length === 0) return;
      const undoStack = s.undoStack.slice(0, -1);
      const snap = s.undoStack[s.undoStack.length - 1];
      const live = liveOf(s.nodes);
      set({
        undoStack,
        redoStack: [...s.redoStack, snapshotOf(s)],
        nodes: live ? [...snap.nodes, live] : snap.nodes,
        edges: snap.edges,
        logIdToNodeId: snap.logIdToNodeId,
      });
    },

    redo() {
      const s = get();
      if (s.redoStack.length === 0) return;
      const redoStack = s.redoStack.slice(0, -1);
      const snap = s.redoStack[s.redoStack.length - 1];
      const live = liveOf(s.nodes);
      const undoStack = [...s.undoStack, snapshotOf(s)];
      if (undoStack.length > UNDO_LIMIT) undoStack.splice(0, undoStack.length - UNDO_LIMIT);
      set({
        undoStack,
        redoStack,
        nodes: live ? [...snap.nodes, live] : snap.nodes,
        edges: snap.edges,
        logIdToNodeId: snap.logIdToNodeId,
      });
    },

    clearUndoHistory() {
      set({ undoStack: [], redoStack: [] });
    },

    captureNode(label, logId, _parentLogId, emoji, speakerId) {
      const s = get();
      const id = makeId("node");
      const data: GraphNodeData = {
        ...baseData(cutWithEllipsis(label, MAX_CAPTURED_LABEL), logId),
        utteranceId: logId,
        updatedAt: Date.now(),
      };
      if (emoji) data.emoji = emoji;
      if (speakerId) data.speakerId = speakerId;
      const node: GraphNode = { id, type: NODE_TYPE, position: { x: 0, y: 0 }, data };
      const laid = layoutTree([...withoutLive(s.nodes), node], s.edges);
      const nodes = laid.nodes;
      const live = liveOf(s.nodes);
      if (live) {
        const last = nodes[nodes.length - 1];
        nodes.push({ ...live, position: { x: last.position.x, y: last.position.y + 90 } });
      }
      set({ nodes, edges: laid.edges, logIdToNodeId: { ...s.logIdToNodeId, [logId]: id } });
      if (emoji) emitEmojiLater(emoji, id);
      return id;
    },

    addManualNode(position, label, trigger, large) {
      record();
      const id = makeId("node");
      const given = label !== undefined && label !== "";
      const node: GraphNode = {
        id,
        type: NODE_TYPE,
        position: { x: position.x, y: position.y },
        data: {
          ...baseData(given ? label : "新しいノード", `manual-${id}`),
          trigger: trigger ?? null,
          lockedByUser: true,
          customLarge: large ?? false,
        },
      };
      set({ nodes: [...get().nodes, node], editingNodeId: given ? null : id });
      return id;
    },

    addKnowledgeSticky(nodeId, label, sourceUrl, thumbnailUrl, facts) {
      record();
      const s = get();
      const id = makeId("knowsticky");
      const anchor = s.nodes.find((n) => n.id === nodeId);
      const ax = anchor?.position.x ?? 0;
      const ay = anchor?.position.y ?? 0;
      const aw = anchor?.measured?.width ?? 200;
      const data: GraphNodeData = {
        ...baseData(label, `knowsticky-${id}`),
        lockedByUser: true,
        isSticker: true,
        kind: "knowledge",
      };
      if (sourceUrl !== undefined) data.sourceUrl = sourceUrl;
      if (thumbnailUrl !== undefined) data.thumbnailUrl = thumbnailUrl;
      if (facts !== undefined) data.knowledgeFacts = facts;
      const note: GraphNode = { id, type: NODE_TYPE, position: { x: ax + aw + 24, y: ay - 8 }, data };
      const edge: GraphEdge = {
        id: `e-sticky-${nodeId}-${id}`,
        source: nodeId,
        target: id,
        sourceHandle: "right-source",
        targetHandle: "left-target",
        style: STICKY_EDGE_STYLE,
        data: { kind: "sticky" },
      };
      set({ nodes: [...s.nodes, note], edges: [...s.edges, edge] });
      return id;
    },

    addImageNode(position, imageData) {
      const id = makeId("image");
      const node: GraphNode = {
        id,
        type: NODE_TYPE,
        position: { x: position.x, y: position.y },
        data: { ...baseData("", `image-${id}`), lockedByUser: true, imageData },
      };
      set({ nodes: [...get().nodes, node] });
      return id;
    },

    setLiveNodeText(text, utteranceId) {
      const s = get();
      const i = s.liveNodeId ? s.nodes.findIndex((n) => n.id === s.liveNodeId) : -1;
      if (i >= 0) {
        const live = s.nodes[i];
        if (live.data.label === text && live.data.utteranceId === utteranceId) return;
        const nodes = s.nodes.slice();
        nodes[i] = { ...live, data: { ...live.data, label: text, utteranceId } };
        set({ nodes });
        return;
      }
      const others = withoutLive(s.nodes);
      let position = { x: 240, y: 100 };
      const last = others[others.length - 1];
      if (last) {
        position = {
          x: Math.round(last.position.x + nodeSize(last).width / 2 - 100),
          y: last.position.y + 90,
        };
      }
      const data: GraphNodeData = {
        ...baseData(text, "live"),
        isLive: true,
        provisional: true,
        analysisStage: "live",
      };
      if (utteranceId !== undefined) data.utteranceId = utteranceId;
      const live: GraphNode = {
        id: LIVE_NODE_ID,
        type: NODE_TYPE,
        position,
        draggable: false,
        selectable: false,
        data,
      };
      set({ nodes: [...others, live], liveNodeId: LIVE_NODE_ID });
    },

    clearLiveNode() {
      const s = get();
      if (!liveOf(s.nodes) && s.liveNodeId === null) return;
      set({ nodes: withoutLive(s.nodes), liveNodeId: null });
    },

    updateNodeLabel(id, label) {
      record();
      updateData(id, () => ({ label }));
    },
    updateNodeTrigger(id, trigger) {
      record();
      updateData(id, () => ({ trigger }));
    },
    updateNodeAccent(id, accent) {
      record();
      updateData(id, () => ({ customAccent: accent }));
    },
    updateNodeSize(id, large) {
      record();
      updateData(id, () => ({ customLarge: large }));
    },
    lockNode(id) {
      const n = get().nodes.find((x) => x.id === id);
      if (n && n.data.lockedByUser !== true) updateData(id, () => ({ lockedByUser: true }));
    },
    assignTopicId(ids, topicId) {
      const wanted = new Set(ids);
      let changed = false;
      const nodes = get().nodes.map((n) => {
        if (!wanted.has(n.id) || n.data.topicId === topicId) return n;
        changed = true;
        return { ...n, data: { ...n.data, topicId } };
      });
      if (changed) set({ nodes });
    },
    markNodeAsKnowledge(id, sourceUrl, thumbnailUrl) {
      updateData(id, () => ({ kind: "knowledge", sourceUrl, thumbnailUrl }));
    },
    boostNodeVitality(id, amount) {
      updateData(id, (d) => ({ vitality: Math.min(1, (d.vitality ?? 1) + amount) }));
    },
    setEditingNodeId(id) {
      set({ editingNodeId: id });
    },

    placeChildrenBelowParent(parentId, childIds, mode = "tree") {
      const s = get();
      const parent = s.nodes.find((n) => n.id === parentId);
      if (!parent || childIds.length === 0) return;
      const byId = new Map(s.nodes.map((n) => [n.id, n]));
      const pw = parent.measured?.width ?? 200;
      const ph = parent.measured?.height ?? 60;
      const cx = parent.position.x + pw / 2;
      const y0 = parent.position.y + ph + 50;
      const widthOf = (id: string) => byId.get(id)?.measured?.width ?? 200;
      const moves = new Map<string, { x: number; y: number }>();
      const row = (ids: readonly string[], y: number) => {
        const total = ids.reduce((sum, id) => sum + widthOf(id), 0) + 24 * (ids.length - 1);
        let left = cx - total / 2;
        for (const id of ids) {
          moves.set(id, { x: Math.round(left), y: Math.round(y) });
          left += widthOf(id) + 24;
        }
      };
      if (mode === "row" || childIds.length === 1) {
        row(childIds, y0);
      } else {
        const first = childIds[0];
        moves.set(first, { x: Math.round(cx - widthOf(first) / 2), y: Math.round(y0) });
        row(childIds.slice(1), y0 + (byId.get(first)?.measured?.height ?? 80) + 50);
      }
      set({
        nodes: s.nodes.map((n) => {
          const p = moves.get(n.id);
          return p ? { ...n, position: p } : n;
        }),
      });
    },

    deleteNodes(ids) {
      record();
      const gone = new Set(ids);
      const s = get();
      set({
        nodes: s.nodes.filter((n) => !gone.has(n.id)),
        edges: s.edges.filter((e) => !gone.has(e.source) && !gone.has(e.target)),
      });
    },

    mergeNodes(ids, label) {
      const s = get();
      const out = mergeGroups(s.nodes, s.edges, [{ ids, label }]);
      if (out.mergedIds.length === 0) return;
      record();
      set({ nodes: out.nodes, edges: out.edges, editingNodeId: out.mergedIds[0] });
    },

    relayoutGraph() {
      record();
      const s = get();
      const laid = layoutTree(withoutLive(s.nodes), s.edges);
      const live = liveOf(s.nodes);
      set({ nodes: live ? [...laid.nodes, live] : laid.nodes, edges: laid.edges });
    },

    consolidateDuplicates(threshold = 0.62) {
      const s = get();
      const groups = findDuplicateGroups(s.nodes, threshold, labelSimilarity);
      if (groups.length === 0) return { clusters: 0, merged: 0 };
      // One undo point and one walk over the graph for all groups, then one layout.
      record();
      const out = mergeGroups(s.nodes, s.edges, groups);
      const laid = layoutTree(withoutLive(out.nodes), out.edges);
      const live = liveOf(out.nodes);
      set({
        nodes: live ? [...laid.nodes, live] : laid.nodes,
        edges: laid.edges,
        editingNodeId: out.mergedIds[out.mergedIds.length - 1] ?? s.editingNodeId,
      });
      let merged = 0;
      for (const g of groups) merged += g.ids.length - 1;
      return { clusters: groups.length, merged };
    },

    addEdge(edge) {
      record();
      set({ edges: [...get().edges, edge] });
    },
    deleteEdges(ids) {
      record();
      const gone = new Set(ids);
      set({ edges: get().edges.filter((e) => !gone.has(e.id)) });
    },
    setEdges(edges) {
      set({ edges });
    },
    updateEdgeStyle(id, stylePatch) {
      const edges = get().edges;
      const i = edges.findIndex((e) => e.id === id);
      if (i < 0) return;
      const out = edges.slice();
      out[i] = { ...edges[i], style: { ...edges[i].style, ...stylePatch } };
      set({ edges: out });
    },
    markEdgeAsKnowledge(sourceId, targetId) {
      let changed = false;
      const edges = get().edges.map((e) => {
        if (e.source !== sourceId || e.target !== targetId) return e;
        changed = true;
        const data: GraphEdgeData = { ...e.data, kind: "knowledge" };
        return { ...e, data };
      });
      if (changed) set({ edges });
    },

    reparentNodeById(nodeId, newParentId) {
      const s = get();
      const ids = new Set(s.nodes.map((n) => n.id));
      if (!ids.has(nodeId)) return;
      if (newParentId !== null) {
        if (!ids.has(newParentId) || newParentId === nodeId) return;
        const treeParent = new Map<string, string>();
        for (const e of s.edges) if (e.data?.kind === "structure") treeParent.set(e.target, e.source);
        const passed = new Set<string>();
        let cur: string | undefined = newParentId;
        while (cur !== undefined && !passed.has(cur)) {
          if (cur === nodeId) return;
          passed.add(cur);
          cur = treeParent.get(cur);
        }
      }
      const edges = s.edges.filter((e) => !(e.target === nodeId && e.data?.kind === "structure"));
      if (newParentId !== null) edges.push(treeEdge(newParentId, nodeId));
      set({ edges });
    },

    applyCanvasNodeChanges(changes) {
      const set_ = Array.isArray(changes) ? new NodeChangeset<GraphNode>(changes) : changes;
      set({ nodes: set_.applyTo(get().nodes) });
    },
    applyCanvasEdgeChanges(changes) {
      const set_ = Array.isArray(changes) ? new EdgeChangeset<GraphEdge>(changes) : changes;
      set({ edges: set_.applyTo(get().edges) });
    },

    replaceGraph(graph, options = {}) {
      const patch: Partial<GraphState> = {
        nodes: graph.nodes ?? [],
        edges: graph.edges ?? [],
        logIdToNodeId: graph.logIdToNodeId ?? {},
        liveNodeId: null,
      };
      if (options.clearEditing) patch.editingNodeId = null;
      set(patch);
    },
  };
});

/** The store's state as the page started it (tests and a full reset). */
export function resetGraphStore(): void {
  useGraphStore.setState({
    nodes: [],
    edges: [],
    logIdToNodeId: {},
    liveNodeId: null,
    editingNodeId: null,
    undoStack: [],
    redoStack: [],
  });
}
