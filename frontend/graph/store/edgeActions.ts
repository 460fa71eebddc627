// Edges: adding, removing and styling them, and moving a node under another tree parent.
import type { GraphEdge, GraphEdgeData } from "../../model/types";
import type { GraphState, StoreAccess } from "./graphState";
import { withParent } from "./graphChanges";

type EdgeActions = Pick<GraphState, "addEdge" | "deleteEdges" | "setEdges" | "updateEdgeStyle" | "markEdgeAsKnowledge" | "reparentNodeById">;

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
      const g = withParent(s, nodeId, newParentId);
      if (g !== s) set({ edges: g.edges });
    },
  };
}
