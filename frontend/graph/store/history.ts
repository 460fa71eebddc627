// Undo and redo: graph snapshots taken before each recorded user action, at most UNDO_LIMIT kept.
import type { GraphSnapshot } from "../../model/types";
import type { GraphFields, GraphState, StoreAccess } from "./graphState";
import { liveOf, snapshotOf, withLiveLast } from "./graphRecords";

export const UNDO_LIMIT = 50;

function pushed(stack: readonly GraphSnapshot[], snap: GraphSnapshot): GraphSnapshot[] {
  const out = [...stack, snap];
  if (out.length > UNDO_LIMIT) out.splice(0, out.length - UNDO_LIMIT);
  return out;
}

function graphChanged(before: GraphFields, after: GraphFields): boolean {
  return before.nodes !== after.nodes || before.edges !== after.edges || before.logIdToNodeId !== after.logIdToNodeId;
}

/** The `recorded` wrapper: one snapshot of the graph as it was before the outermost recorded action. */
export function makeRecorded(get: () => GraphState, set: StoreAccess["set"]): StoreAccess["recorded"] {
  let depth = 0; // inside a recorded action, the actions it calls record nothing of their own
  return (action) =>
    (...args) => {
      if (depth > 0) return action(...args);
      const before = get();
      depth++;
      try {
        return action(...args);
      } finally {
        depth--;
        if (graphChanged(before, get())) set({ undoStack: pushed(get().undoStack, snapshotOf(before)), redoStack: [] });
      }
    };
}

type HistoryActions = Pick<GraphState, "pushUndo" | "undo" | "redo" | "clearUndoHistory" | "inOneStep">;

export function historyActions({ get, set, recorded }: StoreAccess): HistoryActions {
  // The snapshot becomes the graph; the live node is never in a snapshot and stays last.
  const restore = (snap: GraphSnapshot) => {
    const live = liveOf(get().nodes);
    return { nodes: withLiveLast(snap.nodes, live), edges: snap.edges, logIdToNodeId: snap.logIdToNodeId };
  };
  return {
    pushUndo() {
      set({ undoStack: pushed(get().undoStack, snapshotOf(get())), redoStack: [] });
    },
    undo() {
      const s = get();
      const snap = s.undoStack.at(-1);
      if (!snap) return;
      set({ undoStack: s.undoStack.slice(0, -1), redoStack: [...s.redoStack, snapshotOf(s)], ...restore(snap) });
    },
    redo() {
      const s = get();
      const snap = s.redoStack.at(-1);
      if (!snap) return;
      set({ undoStack: pushed(s.undoStack, snapshotOf(s)), redoStack: s.redoStack.slice(0, -1), ...restore(snap) });
    },
    clearUndoHistory() {
      set({ undoStack: [], redoStack: [] });
    },
    inOneStep: recorded((change: () => void) => change()),
  };
}
