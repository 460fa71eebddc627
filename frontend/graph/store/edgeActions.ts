// Edges: adding, removing and styling them, and moving a node under another tree parent.
import type { GraphEdge, GraphEdgeData } from "../../model/types";
import type { GraphState, StoreAccess } from "./graphState";
import { treeEdge } from "./graphRecords";

type EdgeActions = Pick<GraphState, "addEdge" | "deleteEdges" | "setEdges" | "updateEdgeStyle" | "markEdgeAsKnowledge" | "reparentNodeById">;

/** Whether `nodeId` is `from` or lies above it: the walk follows one tree parent per child, the last tree edge counting. */
function isAtOrAbove(edges: readonly GraphEdge[], nodeId: string, from: string): boolean {
  const treeParent = new Map<string, string>();
  for (const e of edges) if (e.data?.kind === "structure") treeParent.set(e.target, e.source);
  const passed = new Set<string>();
  let cur: string | undefined = from;
  while (cur !== undefined && !passed.has(cur)) {
    if (cur === nodeId) return true;
    passed.add(cur);
    cur = treeParent.get(cur);
  }
  return false;
}

export function edgeActions({ get, set, recorded }: StoreAccess): EdgeActions {
  return {
    addEdge: recorded((edge: GraphEdge) => set({ edges: [...get().edges, edge] })),
    deleteEdges: recorded((ids: readonly string[]) => {
      const gone = new Set(ids);
      set({ edges: get().edges.filter((e) => !gone.has(e.id)) });
    }),
    setEdges(edges) {
      set({ edges });
    },
    // A style change makes no undo step.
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
        if (!ids.has(newParentId) || isAtOrAbove(s.edges, nodeId, newParentId)) return;
      }
      const edges = s.edges.filter((e) => !(e.target === nodeId && e.data?.kind === "structure"));
      if (newParentId !== null) edges.push(treeEdge(newParentId, nodeId));
      set({ edges });
    },
  };
}
