// Records shared by the graph, board, vault and pipeline modules. They are
// replaced, never altered in place: views and the undo history compare them by identity.
import type { Edge, Node } from "@xyflow/react";
import type { CelestialState } from "./celestialTypes";

export type NodeTrigger = "anchor" | "branch" | "contrast" | "summary";
export type NodeLevel = "ROOT" | "AGENDA" | "DETAIL" | "EVIDENCE";
export type AnalysisStage = "live" | "committed";

/** The `data` of a graph node; absent fields mean what the comments say. */
export interface GraphNodeData extends Record<string, unknown> {
  label: string;
  /** The node's kind; null is the plain kind. */
  trigger: NodeTrigger | null;
  /** Always "exploring" when a node is made. */
  tone?: string;
  /** The layout leaves the node in place and drops its tree edges. */
  lockedByUser?: boolean;
  /** Batch id, "knowledge-<ms>", "manual-<id>", "knowsticky-<id>", "image-<id>", "merged-<id>" or "live". */
  logId?: string;
  utteranceId?: string;
  speakerId?: string;
  /** Creation time in ms; absent counts as infinitely old. */
  updatedAt?: number;
  emoji?: string;
  customLarge?: boolean;
  customAccent?: NodeTrigger | null;
  isLive?: boolean;
  provisional?: boolean;
  /** Absent counts as "committed". */
  analysisStage?: AnalysisStage;
  isSticker?: boolean;
  kind?: "knowledge";
  sourceUrl?: string;
  thumbnailUrl?: string;
  knowledgeFacts?: string[];
  /** A data address of an image; its node's label is empty. */
  imageData?: string;
  /** At most 1; absent counts as 1. */
  vitality?: number;
  topicId?: string;
  isDrift?: boolean;
  level?: NodeLevel;
}

/** A graph node as the canvas draws it; `type` is always "tessivoNode". */
export type GraphNode = Node<GraphNodeData, string>;

export type EdgeKind = "structure" | "sticky" | "knowledge" | "review";

export interface GraphEdgeData extends Record<string, unknown> {
  kind?: EdgeKind;
}

export interface EdgeStyle {
  stroke?: string;
  strokeWidth?: number;
  opacity?: number;
  strokeLinecap?: "butt" | "round" | "square";
  strokeLinejoin?: "miter" | "round" | "bevel";
  strokeDasharray?: string;
}

/** An edge; `data` is absent on edges drawn by hand, imported or from the sample meeting. */
export type GraphEdge = Omit<Edge<GraphEdgeData>, "style"> & { style?: EdgeStyle };

/** The graph part that undo and redo move: nodes without the live node. */
export interface GraphSnapshot {
  nodes: GraphNode[];
  edges: GraphEdge[];
  logIdToNodeId: Record<string, string>;
}

/** One statement of the log beside the graph. */
export interface LogEntry {
  id: string;
  text: string;
  trigger: NodeTrigger | null;
  nodeIds: string[];
  provisional?: boolean;
  batchId?: string;
}

export interface TopicRecord {
  id: string;
  label: string;
  createdAt: number;
  collapsed?: boolean;
}

/** A final speech text of a minutes board; times in ms from the start of recording. */
export interface RawSegment {
  id: string;
  startMs: number;
  endMs: number;
  text: string;
  speakerId: string;
  finalized: boolean;
  createdAt: number;
  speakerLabel?: string;
}

export interface ProtectedRange {
  from: number;
  to: number;
  reason: "user-edit";
  touchedAt: number;
}

/** The minutes document and its formatting state. */
export interface MinutesState {
  markdown: string;
  lastFormattedRawId: string | null;
  protectedRanges: ProtectedRange[];
  lastFormattedAt: number;
  /** Where in `markdown` the unformatted segments were shown when it was stored (at its end when absent),
   *  so text the user wrote below them stays below them. */
  rawAt?: number;
}

export interface Speaker {
  id: string;
  label: string;
}

export interface BoardViewport {
  x: number;
  y: number;
  zoom: number;
  followMode: boolean;
  /** The user put the viewport there (a pan or a zoom), not the program; absent in older files. */
  chosenByUser?: boolean;
}

export type BoardKind = "board" | "transcript" | "celestial";

/** A board of the vault. */
export interface BoardMeta {
  id: string;
  name: string;
  createdAt: number;
  updatedAt: number;
  /** A board file may carry another kind; it is kept as read. */
  kind: BoardKind | (string & {});
  emoji?: string;
}

/** The full state of one board: what moves between the live views and its file. */
export interface BoardSnapshot {
  nodes: GraphNode[];
  edges: GraphEdge[];
  logIdToNodeId: Record<string, string>;
  entries: LogEntry[];
  rawSegments: RawSegment[];
  hasStartedRecording: boolean;
  boardViewport?: BoardViewport;
  transcript?: MinutesState;
  celestial?: CelestialState;
  speakers?: Speaker[];
  activeSpeakerId?: string;
  topics?: TopicRecord[];
}

export type { CelestialState };
