// The shape of the graph store: its fields, its actions and the state the page starts with.
import type { EdgeChangeset, NodeChangeset } from "@xyflow/react";
import type { BatchPlan } from "../batchPlan";
import type { LabelSimilarity } from "../consolidate";
import type { EdgeStyle, GraphEdge, GraphNode, GraphSnapshot, NodeTrigger } from "../../model/types";

export interface ConsolidationResult {
  clusters: number;
  merged: number;
}

/** An emoji to burst over a node, as the store announced it. */
export interface EmojiBurst {
  emoji: string;
  nodeId: string;
}

/** A log entry dropped on the canvas at a point of the window. */
export interface LogDrop {
  text: string;
  trigger: NodeTrigger | null;
  clientX: number;
  clientY: number;
}

export interface GraphFields {
  nodes: GraphNode[];
  edges: GraphEdge[];
  logIdToNodeId: Record<string, string>;
  liveNodeId: string | null;
  editingNodeId: string | null;
  undoStack: GraphSnapshot[];
  redoStack: GraphSnapshot[];
  /** The latest announcement; the canvas reacts to each new record, not to the one it finds on mounting. */
  emojiBurst: EmojiBurst | null;
  /** The latest drop from the log sidebar, read the same way. */
  logDrop: LogDrop | null;
  /** Counts the times a board's stored graph was put on screen whole: what it held then is no growth. */
  boardGraphsShown: number;
}

export interface GraphState extends GraphFields {
  pushUndo(): void;
  undo(): void;
  redo(): void;
  clearUndoHistory(): void;
  /** Runs several actions as one user action: one undo step, when they change the graph. */
  inOneStep(change: () => void): void;

  /** A batch's planned changes in one update and one undo step; its emoji bursts follow. */
  applyBatchPlan(plan: BatchPlan): void;
  captureNode(label: string, logId: string, parentLogId?: string | null, emoji?: string, speakerId?: string): string;
  addManualNode(position: { x: number; y: number }, label?: string, trigger?: NodeTrigger | null, large?: boolean): string;
  addKnowledgeSticky(nodeId: string, label: string, sourceUrl?: string, thumbnailUrl?: string, facts?: string[]): string;
  addImageNode(position: { x: number; y: number }, imageData: string): string;
  dropLogEntry(drop: LogDrop): void;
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
  /** Without `similarity`, labels are compared with the text analysis's own similarity. */
  consolidateDuplicates(threshold?: number, similarity?: LabelSimilarity): ConsolidationResult;

  addEdge(edge: GraphEdge): void;
  deleteEdges(ids: readonly string[]): void;
  setEdges(edges: GraphEdge[]): void;
  updateEdgeStyle(id: string, stylePatch: EdgeStyle): void;
  markEdgeAsKnowledge(sourceId: string, targetId: string): void;
  reparentNodeById(nodeId: string, newParentId: string | null): void;

  /**
   * A change set of the canvas component. The canvas builds it: the change-set code comes with
   * the canvas's own, which the home view does not load.
   */
  applyCanvasNodeChanges(changes: NodeChangeset<GraphNode>): void;
  applyCanvasEdgeChanges(changes: EdgeChangeset<GraphEdge>): void;

  /** Whole-graph replacement (board load, recording reset, import, sample); leaves the stacks alone. */
  replaceGraph(graph: Partial<GraphSnapshot>, options?: { clearEditing?: boolean; boardShown?: boolean }): void;
}

/** A fresh copy each time: the page's start and every reset begin from the same empty graph. */
export function initialGraphFields(): GraphFields {
  return { nodes: [], edges: [], logIdToNodeId: {}, liveNodeId: null, editingNodeId: null, undoStack: [], redoStack: [], emojiBurst: null, logDrop: null, boardGraphsShown: 0 };
}

type Setter = (patch: Partial<GraphState>) => void;

/** What every group of actions works with. */
export interface StoreAccess {
  get: () => GraphState;
  set: Setter;
  /** The action, recording one undo step before it when it changes the graph. */
  recorded: <A extends unknown[], R>(action: (...args: A) => R) => (...args: A) => R;
}
