// Pure rules of the graph canvas: handles, bridges over deleted nodes, proximity
// connect, milestones, collapsed-topic supernodes and where a new node goes.
import type { GraphEdge, GraphNode, TopicRecord } from "../../model/types";

/** Boards with more nodes than this draw only the nodes and edges in view. */
export const VISIBLE_ONLY_ABOVE = 400;

export type SourceHandle = "bottom" | "left-source" | "right-source";
export type TargetHandle = "top" | "left-target" | "right-target";

export const MILESTONES = [5, 10, 25, 50, 100, 250] as const;
export const ACCENT_EDGE_STYLE = { stroke: "var(--accent)", strokeWidth: 1 } as const;
export const TOPIC_TINTS = ["108,76,255", "34,197,94", "255,182,72", "239,114,150", "56,178,255"] as const;

/** Live nodes, stickers and image nodes are not counted as graph content. */
export function isContentNode(n: GraphNode): boolean {
  return !n.data.isLive && !n.data.isSticker && !n.data.imageData;
}

/** Non-live nodes: what milestones, follow and consolidation count. */
export function nonLiveCount(nodes: readonly GraphNode[]): number {
  let n = 0;
  for (const node of nodes) if (!node.data.isLive) n++;
  return n;
}

export function nodeSize(n: GraphNode, fallbackW = 180, fallbackH = 60): { w: number; h: number } {
  return {
    w: n.measured?.width ?? n.width ?? fallbackW,
    h: n.measured?.height ?? n.height ?? fallbackH,
  };
}

export function nodeCentre(n: GraphNode): { x: number; y: number } {
  const { w, h } = nodeSize(n);
  return { x: n.position.x + w / 2, y: n.position.y + h / 2 };
}

/** Handles that face each other, from the source centre (ax, ay) to the target centre (bx, by). */
export function nearestHandles(
  ax: number,
  ay: number,
  bx: number,
  by: number,
): { sourceHandle: SourceHandle; targetHandle: TargetHandle } {
  const dx = bx - ax;
  const dy = by - ay;
  if (Math.abs(dx) >= Math.abs(dy)) {
    return dx >= 0
      ? { sourceHandle: "right-source", targetHandle: "left-target" }
      : { sourceHandle: "left-source", targetHandle: "right-target" };
  }
  return { sourceHandle: "bottom", targetHandle: "top" };
}

export interface PlannedBridge {
  source: string;
  target: string;
  sourceHandle: SourceHandle;
  targetHandle: TargetHandle;
}

/** For each deleted node, joins its surviving parents to its surviving children. */
export function planBridgeEdges(
  deleteIds: readonly string[],
  nodes: readonly GraphNode[],
  edges: readonly GraphEdge[],
): PlannedBridge[] {
  const gone = new Set(deleteIds);
  const byId = new Map(nodes.map((n) => [n.id, n]));
  const plan: PlannedBridge[] = [];
  const has = (s: string, t: string) =>
    plan.some((p) => p.source === s && p.target === t) || edges.some((e) => e.source === s && e.target === t);
  for (const d of deleteIds) {
    const parents = edges.filter((e) => e.target === d && !gone.has(e.source)).map((e) => e.source);
    const children = edges.filter((e) => e.source === d && !gone.has(e.target)).map((e) => e.target);
    for (const p of parents) {
      for (const c of children) {
        if (p === c || has(p, c)) continue;
        const pn = byId.get(p);
        const cn = byId.get(c);
        const a = pn ? nodeCentre(pn) : { x: 90, y: 30 };
        const b = cn ? nodeCentre(cn) : { x: 90, y: 30 };
        plan.push({ source: p, target: c, ...nearestHandles(a.x, a.y, b.x, b.y) });
      }
    }
  }
  return plan;
}

export type ProximityTarget = PlannedBridge;

/** The nearest other node within 130 px of the dragged node's centre, with the edge to draw. */
export function findProximityTarget(
  dragged: GraphNode,
  nodes: readonly GraphNode[],
  edges: readonly GraphEdge[],
): ProximityTarget | null {
  const c = nodeCentre(dragged);
  let best: GraphNode | null = null;
  let bestD = Infinity;
  for (const n of nodes) {
    if (n.id === dragged.id || n.data.isLive || n.data.isSticker) continue;
    const o = nodeCentre(n);
    const d = Math.hypot(o.x - c.x, o.y - c.y);
    if (d < bestD) {
      bestD = d;
      best = n;
    }
  }
  if (!best || bestD >= 130) return null;
  const other = best;
  if (edges.some((e) => (e.source === dragged.id && e.target === other.id) || (e.source === other.id && e.target === dragged.id)))
    return null;
  const o = nodeCentre(other);
  let srcIsDragged: boolean;
  if (Math.abs(o.y - c.y) >= 20) srcIsDragged = c.y < o.y;
  else srcIsDragged = c.x < o.x;
  const [s, t, sc, tc] = srcIsDragged ? [dragged, other, c, o] : [other, dragged, o, c];
  return { source: s.id, target: t.id, ...nearestHandles(sc.x, sc.y, tc.x, tc.y) };
}

/** The smallest milestone m with last < m <= now, or null. */
export function crossedMilestone(last: number, now: number): number | null {
  if (now <= last) return null;
  for (const m of MILESTONES) if (last < m && m <= now) return m;
  return null;
}

export function milestoneText(m: number): string {
  return m >= 100 ? `すごい、${m} ノード達成！話が深くなってきた` : `${m} ノード達成 🎉`;
}

/** Where `addNodeBelowLast` puts a node, or null when there is nothing to go below. */
export function positionBelowLast(nodes: readonly GraphNode[]): { x: number; y: number } | null {
  let last: GraphNode | undefined;
  for (let i = nodes.length - 1; i >= 0; i--) {
    const n = nodes[i];
    if (!n.data.isLive && !n.data.isSticker) {
      last = n;
      break;
    }
  }
  if (!last) return null;
  const large = last.data.customLarge ?? last.data.trigger === "anchor";
  const len = (last.data.label ?? "").length;
  const h = 20 * Math.ceil(len / 20) + (large ? 56 : 42);
  const w = large ? 200 : 160;
  return { x: Math.round(last.position.x + w / 2 - 80), y: last.position.y + h + 40 };
}

export interface SupernodeData extends Record<string, unknown> {
  topicId: string;
  label: string;
  nodeCount: number;
  members: { label: string; emoji?: string; trigger: GraphNode["data"]["trigger"] }[];
  tint: string;
}

export interface DisplayGraph {
  nodes: GraphNode[];
  supernodes: { id: string; position: { x: number; y: number }; data: SupernodeData }[];
  edges: GraphEdge[];
  /** node id → supernode id, for nodes of collapsed topics. */
  hiddenTo: Map<string, string>;
}

/** What the canvas draws: collapsed topics replaced by one supernode each, their edges re-pointed. */
export function displayGraph(nodes: readonly GraphNode[], edges: readonly GraphEdge[], topics: readonly TopicRecord[]): DisplayGraph {
  const collapsed = new Map<string, number>();
  topics.forEach((t, i) => {
    if (t.collapsed) collapsed.set(t.id, i);
  });
  if (collapsed.size === 0) return { nodes: nodes as GraphNode[], supernodes: [], edges: edges as GraphEdge[], hiddenTo: new Map() };

  const supernodes: DisplayGraph["supernodes"] = [];
  const hiddenTo = new Map<string, string>();
  for (const t of topics) {
    if (!t.collapsed) continue;
    const members = nodes.filter((n) => n.data.topicId === t.id && isContentNode(n));
    const sid = `super-${t.id}`;
    for (const n of nodes) if (n.data.topicId === t.id) hiddenTo.set(n.id, sid);
    if (members.length === 0) continue;
    const xs = members.map((n) => n.position.x);
    const ys = members.map((n) => n.position.y);
    const cx = (Math.min(...xs) + Math.max(...xs)) / 2;
    const cy = (Math.min(...ys) + Math.max(...ys)) / 2;
    supernodes.push({
      id: sid,
      position: { x: Math.round(cx - 130), y: Math.round(cy - 40) },
      data: {
        topicId: t.id,
        label: t.label,
        nodeCount: members.length,
        members: members
          .filter((n) => (n.data.label ?? "").trim() !== "")
          .slice(0, 5)
          .map((n) => ({ label: n.data.label, emoji: n.data.emoji, trigger: n.data.trigger })),
        tint: TOPIC_TINTS[collapsed.get(t.id)! % 5],
      },
    });
  }
  const shown = new Set(supernodes.map((s) => s.id));
  const visible = nodes.filter((n) => !hiddenTo.has(n.id));
  const outEdges: GraphEdge[] = [];
  for (const e of edges) {
    const s = hiddenTo.get(e.source) ?? e.source;
    const t = hiddenTo.get(e.target) ?? e.target;
    if (s === t) continue;
    if ((s !== e.source && !shown.has(s)) || (t !== e.target && !shown.has(t))) continue;
    if (s === e.source && t === e.target) outEdges.push(e);
    else
      outEdges.push({
        ...e,
        source: s,
        target: t,
        sourceHandle: s === e.source ? e.sourceHandle : "bottom",
        targetHandle: t === e.target ? e.targetHandle : "top",
      });
  }
  return { nodes: visible, supernodes, edges: outEdges, hiddenTo };
}
