// Deleting from the canvas: supernodes stay, bridges join what the deleted nodes
// linked, and a deleted node's edges leave with it in one undo step.
import { useCallback, useRef } from "react";
import type { Node } from "@xyflow/react";
import { useGraphStore } from "../graphStore";
import type { GraphEdge } from "../../model/types";
import { deleteWithBridges, planDeletion } from "./canvasActions";
import type { PlannedBridge } from "./canvasRules";
import { PREVIEW_ID, isSupernodeId } from "./drawnGraph";

export function useDeletion() {
  const bridgePlan = useRef<PlannedBridge[]>([]);
  const deletingIds = useRef<Set<string>>(new Set());

  const onBeforeDelete = useCallback(async ({ nodes: del, edges: delEdges }: { nodes: Node[]; edges: GraphEdge[] }) => {
    const graphNodes = del.filter((n) => !isSupernodeId(n.id));
    const ids = graphNodes.map((n) => n.id);
    bridgePlan.current = planDeletion(ids);
    deletingIds.current = new Set(ids);
    return { nodes: graphNodes, edges: delEdges.filter((e) => e.id !== PREVIEW_ID && !isSupernodeId(e.source) && !isSupernodeId(e.target)) };
  }, []);

  const onNodesDelete = useCallback((del: Node[]) => {
    const ids = del.map((n) => n.id).filter((id) => !isSupernodeId(id));
    const plan = bridgePlan.current;
    bridgePlan.current = [];
    deleteWithBridges(ids, plan);
  }, []);

  const onEdgesDelete = useCallback((del: GraphEdge[]) => {
    const gone = deletingIds.current;
    // Edges of deleted nodes leave with them in one undo step.
    const ids = del.filter((e) => !gone.has(e.source) && !gone.has(e.target) && e.id !== PREVIEW_ID).map((e) => e.id);
    queueMicrotask(() => {
      deletingIds.current = new Set();
    });
    if (ids.length) useGraphStore.getState().deleteEdges(ids);
  }, []);

  return { onBeforeDelete, onNodesDelete, onEdgesDelete };
}
