// What the log sidebar shows and does, apart from drawing it.
import type { GraphEdge, GraphNode, LogEntry, NodeTrigger } from "../model/types";

export const LOG_DROP_EVENT = "tessivo:log-drop";
/** Where a dropped entry counts as dropped on the canvas. */
export const CANVAS_SELECTOR = ".tvo-canvas, .react-flow";
export const DRAG_START_PX = 8;
export const CLICK_SWALLOW_MS = 120;
export const NEAR_BOTTOM_PX = 80;
export const COPY_ALL_FEEDBACK_MS = 1_800;
export const COPY_FEEDBACK_MS = 1_600;

export interface LogDropDetail {
  text: string;
  trigger: NodeTrigger | null;
  clientX: number;
  clientY: number;
}

export function triggerColor(trigger: NodeTrigger | null | undefined): string {
  return trigger ? `var(--node-${trigger}-border)` : "var(--text-tertiary)";
}

/** The id the canvas highlights for the entry: its batch when it has one. */
/** At most this many entries of one change slide in; a long list arriving at once stays still. */
export const SLIDE_IN_MAX = 12;

/**
 * The ids among `next` that were not in `shown` and may slide in: the last few new ones.
 * Entries the panel first draws (`shown` null: a board opened) are not new.
 */
export function slideInIds(shown: ReadonlySet<string> | null, next: readonly LogEntry[]): string[] {
  if (!shown) return [];
  const out: string[] = [];
  for (let i = next.length - 1; i >= 0 && out.length < SLIDE_IN_MAX; i--) {
    if (!shown.has(next[i].id)) out.push(next[i].id);
  }
  return out.reverse();
}

export const entryHighlightId = (entry: LogEntry) => entry.batchId ?? entry.id;

export function isEntryActive(entry: LogEntry, activeId: string | null | undefined): boolean {
  if (!activeId) return false;
  return (entry.batchId !== undefined && entry.batchId === activeId) || entry.id === activeId;
}

export function isEntryRemoved(entry: LogEntry, takenOff: ReadonlySet<string>): boolean {
  return entry.nodeIds.length > 0 && entry.nodeIds.every((id) => takenOff.has(id));
}

/** Every entry as its number, ". " and its text, one a line. */
export function copyAllText(entries: readonly LogEntry[]): string {
  return entries.map((e, i) => `${i + 1}. ${e.text}`).join("\n");
}

export const hasDragStarted = (dx: number, dy: number) => Math.hypot(dx, dy) >= DRAG_START_PX;

/** Nodes and edges an entry's take-off removed, kept to put them back. */
export interface TakenOff {
  nodes: GraphNode[];
  edges: GraphEdge[];
}

/** The entry's nodes still on the board, with every edge that touches them. */
export function collectTakeOff(nodeIds: readonly string[], nodes: readonly GraphNode[], edges: readonly GraphEdge[]): TakenOff {
  const wanted = new Set(nodeIds);
  const kept = nodes.filter((n) => wanted.has(n.id));
  const present = new Set(kept.map((n) => n.id));
  return { nodes: kept, edges: edges.filter((e) => present.has(e.source) || present.has(e.target)) };
}

/**
 * The graph with the kept nodes that are missing added back as they were, then the kept edges
 * whose two ends are on the board and that are not there yet.
 */
export function putBack(
  kept: TakenOff,
  nodes: readonly GraphNode[],
  edges: readonly GraphEdge[],
): { nodes: GraphNode[]; edges: GraphEdge[] } {
  const onBoard = new Set(nodes.map((n) => n.id));
  const restored = kept.nodes.filter((n) => !onBoard.has(n.id));
  for (const n of restored) onBoard.add(n.id);
  const edgeIds = new Set(edges.map((e) => e.id));
  const links = kept.edges.filter((e) => !edgeIds.has(e.id) && onBoard.has(e.source) && onBoard.has(e.target));
  // The live node stays last.
  const last = nodes[nodes.length - 1];
  const merged = last?.data.isLive ? [...nodes.slice(0, -1), ...restored, last] : [...nodes, ...restored];
  return { nodes: merged, edges: [...edges, ...links] };
}

const speakerIndexCache = new WeakMap<readonly GraphNode[], Map<string, string>>();

/** The speaker of the first of the nodes that has one, or null. */
export function speakerOfNodes(nodes: readonly GraphNode[], nodeIds: readonly string[]): string | null {
  let index = speakerIndexCache.get(nodes);
  if (!index) {
    index = new Map();
    for (const n of nodes) if (n.data.speakerId) index.set(n.id, n.data.speakerId);
    speakerIndexCache.set(nodes, index);
  }
  for (const id of nodeIds) {
    const speaker = index.get(id);
    if (speaker) return speaker;
  }
  return null;
}
