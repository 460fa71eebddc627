// Tree layout of a graph board: a forest growing downward, grouped by topic,
// with long-untouched nodes in a drift column on the right, then an overlap pass.
// Pure: sizes come from the label estimate, nothing is measured on screen.
import { getTuneParams } from "../settings/tuneParams";
import type { GraphEdge, GraphNode, NodeLevel } from "../model/types";

export interface NodeSize {
  width: number;
  height: number;
}

const NORMAL = { wide: 13, narrow: 8, text: 204, line: 20, minW: 120, maxW: 240, minH: 66 };
const LARGE = { wide: 17, narrow: 10, text: 244, line: 25, minW: 160, maxW: 280, minH: 84 };

function isWideCodePoint(cp: number): boolean {
  return (
    (cp >= 0x3000 && cp <= 0x9fff) || (cp >= 0xf900 && cp <= 0xfaff) || (cp >= 0xff00 && cp <= 0xffef)
  );
}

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

/** A node is large when the user enlarged it or it is a topic anchor. */
export function isLargeNode(node: GraphNode): boolean {
  return node.data.customLarge === true || node.data.trigger === "anchor";
}

export function nodeSize(node: GraphNode): NodeSize {
  return estimateNodeSize(node.data.label ?? "", isLargeNode(node));
}

export function isLiveNode(node: GraphNode): boolean {
  return node.data.isLive === true;
}

export function isImageNode(node: GraphNode): boolean {
  return typeof node.data.imageData === "string" || (node.data.logId ?? "").startsWith("image-");
}

const ROW_LIMIT = 1200;
const DRIFT_OFFSET = 32;
const DRIFT_STEP = 12;
const OVERLAP_X = 24;
const OVERLAP_Y = 14;
const RECENT_MS = 30_000;
const RECENT_LINKED_MS = 300_000;
const UNTAGGED = "_untagged";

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

interface Subtree {
  width: number;
  height: number;
  childGap: number;
  rows: { ids: string[]; width: number; height: number }[];
}

/** Puts boxes into rows no wider than the limit; a row always takes at least one. */
function packRows(ids: readonly string[], widthOf: (id: string) => number, heightOf: (id: string) => number, gap: number) {
  const rows: { ids: string[]; width: number; height: number }[] = [];
  let row: { ids: string[]; width: number; height: number } | null = null;
  for (const id of ids) {
    const w = widthOf(id);
    if (!row || (row.ids.length > 0 && row.width + gap + w > ROW_LIMIT)) {
      row = { ids: [], width: 0, height: 0 };
      rows.push(row);
    }
    row.width += (row.ids.length > 0 ? gap : 0) + w;
    row.height = Math.max(row.height, heightOf(id));
    row.ids.push(id);
  }
  return rows;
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
  const V = tune.V_GAP;
  const SG = tune.SIBLING_GAP;
  const HG = tune.H_GAP;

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

  // Tree parents: the first qualifying edge into a node wins; children keep edge order.
  const parentOf = new Map<string, string>();
  const childrenOf = new Map<string, string[]>();
  for (const e of edges) {
    if (e.data?.kind === "review") continue;
    if (!tree.has(e.source) || !tree.has(e.target) || parentOf.has(e.target)) continue;
    parentOf.set(e.target, e.source);
    let list = childrenOf.get(e.source);
    if (!list) childrenOf.set(e.source, (list = []));
    list.push(e.target);
  }
  const roots = nodes.filter((n) => tree.has(n.id) && !parentOf.has(n.id));

  // Subtree sizes, bottom-up without recursion so that long chains cannot overflow the stack.
  const subtrees = new Map<string, Subtree>();
  const single = Math.max(56, Math.round(0.85 * V));
  const computeSubtree = (id: string) => {
    const children = childrenOf.get(id) ?? [];
    const own = sizeOf(byId.get(id)!);
    if (children.length === 0) {
      subtrees.set(id, { width: own.width, height: own.height, childGap: 0, rows: [] });
      return;
    }
    const rows = packRows(
      children,
      (c) => subtrees.get(c)!.width,
      (c) => subtrees.get(c)!.height,
      SG,
    );
    const childGap = children.length === 1 ? single : V;
    let width = own.width;
    let rowsHeight = 0;
    rows.forEach((r, i) => {
      width = Math.max(width, r.width);
      rowsHeight += r.height + (i > 0 ? V : 0);
    });
    subtrees.set(id, { width, height: own.height + childGap + rowsHeight, childGap, rows });
  };
  for (const root of roots) {
    const stack: { id: string; expanded: boolean }[] = [{ id: root.id, expanded: false }];
    while (stack.length > 0) {
      const top = stack[stack.length - 1];
      if (top.expanded) {
        stack.pop();
        computeSubtree(top.id);
        continue;
      }
      top.expanded = true;
      for (const c of childrenOf.get(top.id) ?? []) if (!subtrees.has(c)) stack.push({ id: c, expanded: false });
    }
  }

  // Placement: each subtree centred at x with its top at y.
  const placed = new Map<string, { x: number; y: number }>();
  const place = (rootId: string, rootX: number, rootY: number) => {
    const work: { id: string; x: number; y: number }[] = [{ id: rootId, x: rootX, y: rootY }];
    while (work.length > 0) {
      const { id, x, y } = work.pop()!;
      const own = sizeOf(byId.get(id)!);
      placed.set(id, { x: Math.round(x - own.width / 2), y: Math.round(y) });
      const st = subtrees.get(id)!;
      let rowY = y + own.height + st.childGap;
      for (const row of st.rows) {
        let left = x - row.width / 2;
        for (const c of row.ids) {
          const cw = subtrees.get(c)!.width;
          work.push({ id: c, x: left + cw / 2, y: rowY });
          left += cw + SG;
        }
        rowY += row.height + V;
      }
    }
  };

  // Roots grouped by topic, groups in order of first occurrence.
  const groups = new Map<string, string[]>();
  for (const r of roots) {
    const key = r.data.topicId || UNTAGGED;
    let g = groups.get(key);
    if (!g) groups.set(key, (g = []));
    g.push(r.id);
  }
  let cursor = 0;
  for (const ids of groups.values()) {
    const rows = packRows(
      ids,
      (id) => subtrees.get(id)!.width,
      (id) => subtrees.get(id)!.height,
      2 * HG,
    );
    for (const row of rows) {
      let left = -row.width / 2;
      for (const id of row.ids) {
        const w = subtrees.get(id)!.width;
        place(id, left + w / 2, cursor);
        left += w + 2 * HG;
      }
      cursor += row.height + 2 * V;
    }
    cursor += 0.5 * V;
  }

  // Drift column right of the tree, from the tree's top.
  let driftX = 0;
  if (placed.size > 0) {
    driftX = -Infinity;
    for (const [id, p] of placed) driftX = Math.max(driftX, p.x + sizeOf(byId.get(id)!).width);
    driftX += DRIFT_OFFSET;
  }
  let driftY = 0;
  const driftPos = new Map<string, { x: number; y: number }>();
  for (const n of nodes) {
    if (!drift.has(n.id)) continue;
    driftPos.set(n.id, { x: driftX, y: driftY });
    driftY += sizeOf(n).height + DRIFT_STEP;
  }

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

  const result = resolveOverlaps(sorted, sizeOf);
  assignLevels(result, edges);

  return { nodes: result, edges: pruneTreeEdges(edges, tree, parentOf) };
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

const BUCKET = 256;

/**
 * Each node, in list order, moves straight down below every earlier node its grown box
 * overlaps, later comparisons using its new place. Same result as comparing with every
 * earlier node; a sweep over x-buckets skips the ones that cannot overlap: an earlier
 * node whose grown bottom lies above this node's sorted top can never meet it or a later
 * node, since nodes only move down and the list is sorted by y.
 */
export function resolveOverlaps(sorted: readonly GraphNode[], sizeOf: (n: GraphNode) => NodeSize): GraphNode[] {
  const out: GraphNode[] = [];
  const x = new Float64Array(sorted.length);
  const y = new Float64Array(sorted.length);
  const w = new Float64Array(sorted.length);
  const h = new Float64Array(sorted.length);
  const buckets = new Map<number, number[]>();
  const candidates: number[] = [];
  const seen = new Uint32Array(sorted.length);
  for (let i = 0; i < sorted.length; i++) {
    const n = sorted[i];
    const s = sizeOf(n);
    x[i] = n.position.x;
    y[i] = n.position.y;
    w[i] = s.width;
    h[i] = s.height;
    const top = y[i];
    const first = Math.floor(x[i] / BUCKET);
    const last = Math.floor((x[i] + w[i] + OVERLAP_X) / BUCKET);
    candidates.length = 0;
    for (let b = first; b <= last; b++) {
      const list = buckets.get(b);
      if (!list) continue;
      let keep = 0;
      for (const j of list) {
        if (y[j] + h[j] + OVERLAP_Y <= top) continue; // above the sweep line for good
        list[keep++] = j;
        if (seen[j] !== i + 1) {
          seen[j] = i + 1;
          candidates.push(j);
        }
      }
      list.length = keep;
    }
    candidates.sort((a, b) => a - b);
    let cy = top;
    for (const j of candidates) {
      if (
        x[i] < x[j] + w[j] + OVERLAP_X &&
        x[i] + w[i] + OVERLAP_X > x[j] &&
        cy < y[j] + h[j] + OVERLAP_Y &&
        cy + h[i] + OVERLAP_Y > y[j]
      ) {
        cy = y[j] + h[j] + OVERLAP_Y;
      }
    }
    y[i] = cy;
    out.push(cy === n.position.y ? n : { ...n, position: { x: n.position.x, y: cy } });
    for (let b = first; b <= last; b++) {
      let list = buckets.get(b);
      if (!list) buckets.set(b, (list = []));
      list.push(i);
    }
  }
  return out;
}

const LEVELS: NodeLevel[] = ["ROOT", "AGENDA", "DETAIL", "EVIDENCE"];

/** Gives nodes without a level their depth level once; replaces those records in `list`. */
function assignLevels(list: GraphNode[], edges: readonly GraphEdge[]): void {
  if (!list.some((n) => !n.data.isLive && !n.data.level)) return;
  const members = new Set<string>();
  for (const n of list) if (!n.data.isLive) members.add(n.id);
  const parent = new Map<string, string>();
  for (const e of edges) {
    if (e.data?.kind === "review" || parent.has(e.target)) continue;
    if (members.has(e.source) && members.has(e.target)) parent.set(e.target, e.source);
  }
  const depth = new Map<string, number>();
  const depthOf = (start: string): number => {
    const chain: string[] = [];
    const onChain = new Set<string>();
    let cur: string | undefined = start;
    let base = -1;
    while (cur !== undefined) {
      const known = depth.get(cur);
      if (known !== undefined) {
        base = known;
        break;
      }
      if (onChain.has(cur)) break; // a cycle: the node where it closes counts as a root
      chain.push(cur);
      onChain.add(cur);
      cur = parent.get(cur);
    }
    for (let k = chain.length - 1; k >= 0; k--) {
      base += 1;
      depth.set(chain[k], base);
    }
    return depth.get(start)!;
  };
  for (let i = 0; i < list.length; i++) {
    const n = list[i];
    if (n.data.isLive || n.data.level) continue;
    const d = depthOf(n.id);
    list[i] = { ...n, data: { ...n.data, level: LEVELS[Math.min(d, 3)] } };
  }
}

/** Keeps one tree edge per tree child, from its layout parent; other kinds pass unchanged. */
function pruneTreeEdges(
  edges: readonly GraphEdge[],
  tree: ReadonlySet<string>,
  parentOf: ReadonlyMap<string, string>,
): GraphEdge[] {
  const kept = new Set<string>();
  const out: GraphEdge[] = [];
  for (const e of edges) {
    if (e.data?.kind !== "structure") {
      out.push(e);
      continue;
    }
    if (!tree.has(e.target) || parentOf.get(e.target) !== e.source || kept.has(e.target)) continue;
    kept.add(e.target);
    out.push(e.sourceHandle === "bottom" && e.targetHandle === "top" ? e : { ...e, sourceHandle: "bottom", targetHandle: "top" });
  }
  return out;
}
