// Store changes the canvas makes for the user's gestures.
import { EdgeChangeset, NodeChangeset } from "@xyflow/react";
import { useGraphStore } from "../graphStore";
import type { GraphEdge, GraphNode } from "../../model/types";
import { ACCENT_EDGE_STYLE, findProximityTarget, planBridgeEdges, type PlannedBridge } from "./canvasRules";

/** Bridges over the nodes about to be deleted, from the store as it stands. */
export function planDeletion(ids: readonly string[]): PlannedBridge[] {
  const g = useGraphStore.getState();
  return planBridgeEdges(ids, g.nodes, g.edges);
}

/** Deletes the nodes (one undo step), then adds the planned bridges in a later task. */
export function deleteWithBridges(ids: readonly string[], plan: readonly PlannedBridge[]): void {
  if (ids.length === 0) return;
  useGraphStore.getState().deleteNodes(ids);
  if (plan.length === 0) return;
  setTimeout(() => {
    const now = Date.now();
    for (const b of plan)
      useGraphStore.getState().addEdge({
        id: `e-bridge-${b.source}-${b.target}-${now}`,
        source: b.source,
        target: b.target,
        sourceHandle: b.sourceHandle,
        targetHandle: b.targetHandle,
        style: { ...ACCENT_EDGE_STYLE },
      });
  }, 0);
}

/** Selects the given nodes (the ones drawn) except the live one, and nothing else. */
export function selectNodesOnly(drawn: readonly GraphNode[]): void {
  const g = useGraphStore.getState();
  const want = new Set(drawn.filter((n) => !n.data.isLive).map((n) => n.id));
  const nodeChanges = g.nodes
    .filter((n) => !!n.selected !== want.has(n.id))
    .map((n) => ({ type: "select" as const, id: n.id, selected: want.has(n.id) }));
  const edgeChanges = g.edges.filter((e) => e.selected).map((e) => ({ type: "select" as const, id: e.id, selected: false }));
  if (nodeChanges.length) g.applyCanvasNodeChanges(new NodeChangeset<GraphNode>(nodeChanges));
  if (edgeChanges.length) g.applyCanvasEdgeChanges(new EdgeChangeset<GraphEdge>(edgeChanges));
}

/** A drawn connection between two handles; none from a node to itself. */
export function connectNodes(c: { source: string; target: string; sourceHandle?: string | null; targetHandle?: string | null }): void {
  if (c.source === c.target) return;
  const edge: GraphEdge = {
    id: `e-manual-${c.source}-${c.target}-${Date.now()}`,
    source: c.source,
    target: c.target,
    style: { ...ACCENT_EDGE_STYLE },
  };
  if (c.sourceHandle) edge.sourceHandle = c.sourceHandle;
  if (c.targetHandle) edge.targetHandle = c.targetHandle;
  useGraphStore.getState().addEdge(edge);
}

/** Moves an edge's end: the old edge goes, a copy with the new ends is appended. */
export function reconnectEdge(
  old: GraphEdge,
  c: { source: string; target: string; sourceHandle?: string | null; targetHandle?: string | null },
): void {
  if (c.source === c.target) return;
  const g = useGraphStore.getState();
  const copy: GraphEdge = {
    ...old,
    id: `e-${c.source}-${c.sourceHandle ?? "s"}-${c.target}-${c.targetHandle ?? "t"}-${Date.now()}`,
    source: c.source,
    target: c.target,
    sourceHandle: c.sourceHandle ?? undefined,
    targetHandle: c.targetHandle ?? undefined,
  };
  g.setEdges([...g.edges.filter((e) => e.id !== old.id), copy]);
}

/** On drag stop: joins the dragged node to its nearest neighbour within reach. */
export function connectByProximity(dragged: GraphNode): void {
  const g = useGraphStore.getState();
  const t = findProximityTarget(dragged, g.nodes, g.edges);
  if (!t) return;
  g.addEdge({
    id: `e-prox-${t.source}-${t.target}-${Date.now()}`,
    source: t.source,
    target: t.target,
    sourceHandle: t.sourceHandle,
    targetHandle: t.targetHandle,
    style: { ...ACCENT_EDGE_STYLE },
  });
}
