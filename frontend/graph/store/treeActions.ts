// Changes to the graph's shape: placing children, deleting, merging, relayout and duplicate consolidation.
import { findDuplicateGroups, type LabelSimilarity } from "../consolidate";
import { layoutTree } from "../layout";
import { mergeGroups } from "../mergeGroups";
import type { GraphNode } from "../../model/types";
import type { GraphState, StoreAccess } from "./graphState";
import { withRelayout } from "./graphChanges";
import { liveOf, withLiveLast, withoutLive } from "./graphRecords";

/** Positions of children below a parent: one centred row, or in "tree" mode the first alone and the rest a row below it. */
function childPositions(
  nodes: readonly GraphNode[],
  parent: GraphNode,
  childIds: readonly string[],
  mode: "tree" | "row",
): Map<string, { x: number; y: number }> {
  const byId = new Map(nodes.map((n) => [n.id, n]));
  const cx = parent.position.x + (parent.measured?.width ?? 200) / 2;
  const y0 = parent.position.y + (parent.measured?.height ?? 60) + 50;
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
  return moves;
}

type TreeActions = Pick<GraphState, "placeChildrenBelowParent" | "deleteNodes" | "mergeNodes" | "relayoutGraph" | "consolidateDuplicates">;

export function treeActions({ get, set, recorded }: StoreAccess): TreeActions {
  return {
    placeChildrenBelowParent(parentId, childIds, mode = "tree") {
      const s = get();
      const parent = s.nodes.find((n) => n.id === parentId);
      if (!parent || childIds.length === 0) return;
      const moves = childPositions(s.nodes, parent, childIds, mode);
      set({
        nodes: s.nodes.map((n) => {
          const p = moves.get(n.id);
          return p ? { ...n, position: p } : n;
        }),
      });
    },

    deleteNodes: recorded((ids: readonly string[]) => {
      const gone = new Set(ids);
      const s = get();
      set({
        nodes: s.nodes.filter((n) => !gone.has(n.id)),
        edges: s.edges.filter((e) => !gone.has(e.source) && !gone.has(e.target)),
      });
    }),

    mergeNodes: recorded((ids: readonly string[], label: string) => {
      const s = get();
      const out = mergeGroups(s.nodes, s.edges, [{ ids, label }]);
      if (out.mergedIds.length === 0) return;
      set({ nodes: out.nodes, edges: out.edges, editingNodeId: out.mergedIds[0] });
    }),

    relayoutGraph: recorded(() => {
      const g = withRelayout(get());
      set({ nodes: g.nodes, edges: g.edges });
    }),

    // The pass is one undo step: all groups merged in one walk over the graph, then one layout.
    // It runs in the background, so it leaves label editing (and the keyboard) as they were.
    consolidateDuplicates: recorded((threshold: number = 0.62, similarity?: LabelSimilarity) => {
      const s = get();
      const groups = findDuplicateGroups(s.nodes, threshold, similarity);
      if (groups.length === 0) return { clusters: 0, merged: 0 };
      const out = mergeGroups(s.nodes, s.edges, groups);
      const laid = layoutTree(withoutLive(out.nodes), out.edges);
      set({
        nodes: withLiveLast(laid.nodes, liveOf(out.nodes)),
        edges: laid.edges,
      });
      let merged = 0;
      for (const g of groups) merged += g.ids.length - 1;
      return { clusters: groups.length, merged };
    }),
  };
}
