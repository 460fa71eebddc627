// The forest of the layout: tree parents from the edges, subtree sizes bottom-up, and the
// placement of each subtree with its children in rows below it. No recursion, so long chains
// cannot overflow the stack.
import type { GraphEdge, GraphNode } from "../model/types";
import type { LayoutGaps, NodeSize } from "./layout";

const ROW_LIMIT = 1200;
const UNTAGGED = "_untagged";

interface Row {
  ids: string[];
  width: number;
  height: number;
}

interface Subtree {
  width: number;
  height: number;
  childGap: number;
  rows: Row[];
}

export interface Forest {
  /** The parent each tree node is placed under. */
  parentOf: Map<string, string>;
  /** The edge parent of each tree node, whatever its topic: the tree edge that is kept. */
  linkParentOf: Map<string, string>;
  childrenOf: Map<string, string[]>;
  roots: GraphNode[];
}

export type Point = { x: number; y: number };

/** Puts boxes into rows no wider than the limit; a row always takes at least one. */
function packRows(ids: readonly string[], widthOf: (id: string) => number, heightOf: (id: string) => number, gap: number) {
  const rows: Row[] = [];
  let row: Row | null = null;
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
 * Tree parents: the first qualifying edge into a node wins; children keep edge order. A node
 * is not placed under a parent of another topic (it heads a tree of its own topic, so that the
 * topics' groups and frames stay apart), though that edge stays its tree edge.
 */
export function treeForest(nodes: readonly GraphNode[], edges: readonly GraphEdge[], tree: ReadonlySet<string>): Forest {
  const parentOf = new Map<string, string>();
  const linkParentOf = new Map<string, string>();
  const childrenOf = new Map<string, string[]>();
  const topicOf = new Map<string, string | null | undefined>();
  for (const n of nodes) if (tree.has(n.id)) topicOf.set(n.id, n.data.topicId);
  for (const e of edges) {
    if (e.data?.kind === "review") continue;
    if (!tree.has(e.source) || !tree.has(e.target) || linkParentOf.has(e.target)) continue;
    linkParentOf.set(e.target, e.source);
    const from = topicOf.get(e.source);
    const to = topicOf.get(e.target);
    if (from && to && from !== to) continue;
    parentOf.set(e.target, e.source);
    let list = childrenOf.get(e.source);
    if (!list) childrenOf.set(e.source, (list = []));
    list.push(e.target);
  }
  return { parentOf, linkParentOf, childrenOf, roots: nodes.filter((n) => tree.has(n.id) && !parentOf.has(n.id)) };
}

/** Subtree sizes, bottom-up. */
function subtreeSizes(forest: Forest, ownSize: (id: string) => NodeSize, gaps: LayoutGaps): Map<string, Subtree> {
  const { childrenOf, roots } = forest;
  const V = gaps.V_GAP;
  const subtrees = new Map<string, Subtree>();
  const single = Math.max(56, Math.round(0.85 * V));
  const computeSubtree = (id: string) => {
    const children = childrenOf.get(id) ?? [];
    const own = ownSize(id);
    if (children.length === 0) {
      subtrees.set(id, { width: own.width, height: own.height, childGap: 0, rows: [] });
      return;
    }
    const rows = packRows(
      children,
      (c) => subtrees.get(c)!.width,
      (c) => subtrees.get(c)!.height,
      gaps.SIBLING_GAP,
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
  return subtrees;
}

/** Top-left corners of every tree node: roots grouped by topic, groups in order of first occurrence. */
export function placeForest(forest: Forest, ownSize: (id: string) => NodeSize, gaps: LayoutGaps): Map<string, Point> {
  const V = gaps.V_GAP;
  const SG = gaps.SIBLING_GAP;
  const HG = gaps.H_GAP;
  const subtrees = subtreeSizes(forest, ownSize, gaps);
  const placed = new Map<string, Point>();
  // Each subtree centred at x with its top at y.
  const place = (rootId: string, rootX: number, rootY: number) => {
    const work: { id: string; x: number; y: number }[] = [{ id: rootId, x: rootX, y: rootY }];
    while (work.length > 0) {
      const { id, x, y } = work.pop()!;
      const own = ownSize(id);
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

  const groups = new Map<string, string[]>();
  for (const r of forest.roots) {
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
  return placed;
}

/** Keeps one tree edge per tree child, from its layout parent; other kinds pass unchanged. */
export function pruneTreeEdges(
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
