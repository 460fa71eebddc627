// Tree layout of a graph board: a forest growing downward, grouped by topic,
// with long-untouched nodes in a drift column on the right, then an overlap pass.
// Pure: sizes come from the label estimate, nothing is measured on screen.
import { getTuneParams } from "../settings/tuneParams";
import type { GraphEdge, GraphNode } from "../model/types";
import { assignLevels } from "./layoutLevels";
import { separateTopicFrames } from "./layoutFrames";
import { resolveOverlaps } from "./layoutOverlaps";
import { isLargeNode, isWideCodePoint } from "./nodeText";
import { placeForest, pruneTreeEdges, treeForest, type Point } from "./layoutTreeShape";

export { isLargeNode };

export interface NodeSize {
  width: number;
  height: number;
}

const NORMAL = { wide: 13, narrow: 8, text: 204, line: 20, minW: 120, maxW: 240, minH: 66 };
const LARGE = { wide: 17, narrow: 10, text: 244, line: 25, minW: 160, maxW: 280, minH: 84 };


/** Estimated box of a node from its label; breaking is per character. */
export function estimateNodeSize(label: string, large: boolean): NodeSize {
  const m = large ? LARGE : NORMAL;
  let lines = 1;
  let current = 0;
  let total = 0;
  for (const ch of label) {
    const w = isWideCodePoint(ch.codePointAt(0)!) ? m.wide : m.narrow;
    total += w;
    if (ch === "\n") {
      lines += 1;
      current = 0;
    } else if (current + w > m.text) {
      lines += 1;
      current = w;
    } else {
      current += w;
    }
  }
  const labelWidth = Math.min(m.text, total);
  const width = Math.min(m.maxW, Math.max(m.minW, labelWidth + 36));
  const height = Math.max(m.minH, 28 + lines * m.line);
  return { width, height };
}


export function nodeSize(node: GraphNode): NodeSize {
  return estimateNodeSize(node.data.label ?? "", isLargeNode(node));
}

export function isImageNode(node: GraphNode): boolean {
  return typeof node.data.imageData === "string" || (node.data.logId ?? "").startsWith("image-");
}

const DRIFT_OFFSET = 32;
const DRIFT_STEP = 12;
const RECENT_MS = 30_000;
const RECENT_LINKED_MS = 300_000;

/** Nodes that are the source or target of an edge that is not a "review" suggestion. */
export function linkedNodeIds(edges: readonly GraphEdge[]): Set<string> {
  const linked = new Set<string>();
  for (const e of edges) {
    if (e.data?.kind === "review") continue;
    linked.add(e.source);
    linked.add(e.target);
  }
  return linked;
}

/** Whether the layout moves the node into the drift column. */
export function isDriftCandidate(node: GraphNode, linked: ReadonlySet<string>, now: number): boolean {
  const d = node.data;
  if (d.isLive || d.isSticker || isImageNode(node) || d.lockedByUser) return false;
  const age = typeof d.updatedAt === "number" ? now - d.updatedAt : Infinity;
  return age >= (linked.has(node.id) ? RECENT_LINKED_MS : RECENT_MS);
}

export interface LayoutGaps {
  V_GAP: number;
  SIBLING_GAP: number;
  H_GAP: number;
}

export interface LayoutOptions {
  now?: number;
  gaps?: LayoutGaps;
}

export interface LayoutResult {
  nodes: GraphNode[];
  edges: GraphEdge[];
}

/** Positions of the drift column right of the tree, from the tree's top. */
function driftPlaces(
  nodes: readonly GraphNode[],
  drift: ReadonlySet<string>,
  placed: ReadonlyMap<string, Point>,
  sizeOf: (n: GraphNode) => NodeSize,
  byId: ReadonlyMap<string, GraphNode>,
): Map<string, Point> {
  let driftX = 0;
  if (placed.size > 0) {
    driftX = -Infinity;
    for (const [id, p] of placed) driftX = Math.max(driftX, p.x + sizeOf(byId.get(id)!).width);
    driftX += DRIFT_OFFSET;
  }
  let driftY = 0;
  const driftPos = new Map<string, Point>();
  for (const n of nodes) {
    if (!drift.has(n.id)) continue;
    driftPos.set(n.id, { x: driftX, y: driftY });
    driftY += sizeOf(n).height + DRIFT_STEP;
  }
  return driftPos;
}

/**
 * Lays the graph out. Returns new lists sorted by y then x; input records are never changed.
 * Reads `V_GAP`, `SIBLING_GAP` and `H_GAP` from the tuning parameters unless `gaps` is given.
 */
export function layoutTree(
  nodes: readonly GraphNode[],
  edges: readonly GraphEdge[],
  options: LayoutOptions = {},
): LayoutResult {
  const now = options.now ?? Date.now();
  const tune = options.gaps ?? getTuneParams();
  const gaps: LayoutGaps = { V_GAP: tune.V_GAP, SIBLING_GAP: tune.SIBLING_GAP, H_GAP: tune.H_GAP };

  const linked = linkedNodeIds(edges);
  const sizes = new Map<string, NodeSize>();
  const sizeOf = (n: GraphNode) => {
    let s = sizes.get(n.id);
    if (!s) {
      s = nodeSize(n);
      sizes.set(n.id, s);
    }
    return s;
  };

  const byId = new Map<string, GraphNode>();
  for (const n of nodes) byId.set(n.id, n);

  const drift = new Set<string>();
  const tree = new Set<string>();
  for (const n of nodes) {
    if (isDriftCandidate(n, linked, now)) drift.add(n.id);
    else if (!n.data.isLive && !n.data.lockedByUser) tree.add(n.id);
  }
  if (tree.size === 0 && drift.size === 0) return { nodes: [...nodes], edges: [...edges] };

  const forest = treeForest(nodes, edges, tree);
  const placed = placeForest(forest, (id) => sizeOf(byId.get(id)!), gaps);
  const driftPos = driftPlaces(nodes, drift, placed, sizeOf, byId);

  const laidOut = nodes.map((n): GraphNode => {
    if (n.data.isLive || n.data.lockedByUser) return n;
    const d = driftPos.get(n.id);
    if (d) return withPlace(n, d, true);
    const p = placed.get(n.id);
    if (p) return withPlace(n, p, n.data.isDrift ? false : undefined);
    return n;
  });

  const sorted = laidOut
    .map((n, i) => ({ n, i }))
    .sort((a, b) => a.n.position.y - b.n.position.y || a.n.position.x - b.n.position.x || a.i - b.i)
    .map((e) => e.n);

  const placedByLayout = (n: GraphNode) => placed.has(n.id) || driftPos.has(n.id);
  const result = apartWithFrames(sorted, sizeOf, placedByLayout);
  assignLevels(result, edges);

  return { nodes: result, edges: pruneTreeEdges(edges, tree, forest.linkParentOf) };
}

/** Rounds of the overlap pass after frames moved apart. */
const FRAME_ROUNDS = 3;

/**
 * The overlap pass, then the frames kept apart. Moving a frame takes the nodes the layout
 * placed and leaves locked ones (a merged node, say) where they are, which can put the two
 * on top of each other: so while the frames move, the overlap pass runs again.
 */
function apartWithFrames(sorted: GraphNode[], sizeOf: (n: GraphNode) => NodeSize, movable: (n: GraphNode) => boolean): GraphNode[] {
  let nodes = resolveOverlaps(sorted, sizeOf);
  for (let round = 0; round < FRAME_ROUNDS; round++) {
    const apart = separateTopicFrames(nodes, movable);
    if (apart === nodes) break;
    nodes = resolveOverlaps(apart, sizeOf);
  }
  return nodes;
}

function withPlace(n: GraphNode, p: { x: number; y: number }, isDrift: boolean | undefined): GraphNode {
  const moved = n.position.x !== p.x || n.position.y !== p.y;
  const flag = isDrift !== undefined && n.data.isDrift !== isDrift;
  if (!moved && !flag) return n;
  return {
    ...n,
    position: moved ? { x: p.x, y: p.y } : n.position,
    data: flag ? { ...n.data, isDrift } : n.data,
  };
}

