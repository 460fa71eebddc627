// Small record builders and list helpers the graph actions share. Records are replaced, never altered.
import { LIVE_NODE_ID } from "../../model/ids";
import type { EdgeStyle, GraphEdge, GraphNode, GraphNodeData, GraphSnapshot } from "../../model/types";
import type { GraphFields } from "./graphState";

export const NODE_TYPE = "tessivoNode";

export const TREE_EDGE_STYLE: EdgeStyle = {
  stroke: "var(--accent)",
  strokeWidth: 1.4,
  opacity: 0.78,
  strokeLinecap: "round",
  strokeLinejoin: "round",
};
export const STICKY_EDGE_STYLE: EdgeStyle = { stroke: "var(--accent)", strokeWidth: 1.2, opacity: 0.42 };

export function withoutLive(nodes: readonly GraphNode[]): GraphNode[] {
  return nodes.filter((n) => n.id !== LIVE_NODE_ID && !n.data.isLive);
}

export function liveOf(nodes: readonly GraphNode[]): GraphNode | undefined {
  for (let i = nodes.length - 1; i >= 0; i--) if (nodes[i].id === LIVE_NODE_ID || nodes[i].data.isLive) return nodes[i];
  return undefined;
}

/** The nodes with the live node, if any, put back last. */
export function withLiveLast(nodes: GraphNode[], live: GraphNode | undefined): GraphNode[] {
  return live ? [...nodes, live] : nodes;
}

export function snapshotOf(s: Pick<GraphFields, "nodes" | "edges" | "logIdToNodeId">): GraphSnapshot {
  return { nodes: withoutLive(s.nodes), edges: [...s.edges], logIdToNodeId: { ...s.logIdToNodeId } };
}

export function patchNode(nodes: GraphNode[], id: string, patch: (d: GraphNodeData) => Partial<GraphNodeData>): GraphNode[] {
  const i = nodes.findIndex((n) => n.id === id);
  if (i < 0) return nodes;
  const out = nodes.slice();
  out[i] = { ...nodes[i], data: { ...nodes[i].data, ...patch(nodes[i].data) } };
  return out;
}

export function baseData(label: string, logId: string): GraphNodeData {
  return { label, trigger: null, tone: "exploring", lockedByUser: false, logId };
}

export function treeEdge(parentId: string, childId: string): GraphEdge {
  return {
    id: `e-${parentId}-${childId}`,
    source: parentId,
    target: childId,
    sourceHandle: "bottom",
    targetHandle: "top",
    style: TREE_EDGE_STYLE,
    data: { kind: "structure" },
  };
}
