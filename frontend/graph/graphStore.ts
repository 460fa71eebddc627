// The graph of the board in the active tab, with its undo and redo history.
// Every change replaces the records it touches; snapshots share unchanged records.
// The actions live in ./store, grouped by what they change.
import { create } from "zustand";
import { addNodeActions } from "./store/addNodes";
import { edgeActions } from "./store/edgeActions";
import { initialGraphFields, type GraphState, type StoreAccess } from "./store/graphState";
import { historyActions, makeRecorded } from "./store/history";
import { liveNodeActions } from "./store/liveNode";
import { nodeDataActions } from "./store/nodeData";
import { treeActions } from "./store/treeActions";

export type { ConsolidationResult, EmojiBurst, GraphState, LogDrop } from "./store/graphState";
export { NODE_TYPE, STICKY_EDGE_STYLE, TREE_EDGE_STYLE } from "./store/graphRecords";
export { UNDO_LIMIT } from "./store/history";
export { EMOJI_BURST_DELAY_MS, MAX_CAPTURED_LABEL } from "./store/addNodes";

export const useGraphStore = create<GraphState>()((set, get) => {
  const access: StoreAccess = { get, set, recorded: makeRecorded(get, set) };
  return {
    ...initialGraphFields(),
    ...historyActions(access),
    ...addNodeActions(access),
    ...nodeDataActions(access),
    ...liveNodeActions(access),
    ...treeActions(access),
    ...edgeActions(access),

    applyCanvasNodeChanges(changes) {
      set({ nodes: changes.applyTo(get().nodes) });
    },
    applyCanvasEdgeChanges(changes) {
      set({ edges: changes.applyTo(get().edges) });
    },

    replaceGraph(graph, options = {}) {
      const patch: Partial<GraphState> = {
        nodes: graph.nodes ?? [],
        edges: graph.edges ?? [],
        logIdToNodeId: graph.logIdToNodeId ?? {},
        liveNodeId: null,
      };
      if (options.clearEditing) patch.editingNodeId = null;
      if (options.boardShown) patch.boardGraphsShown = get().boardGraphsShown + 1;
      set(patch);
    },
  };
});

/** The store's state as the page started it (tests and a full reset). */
export function resetGraphStore(): void {
  useGraphStore.setState(initialGraphFields());
}
