// Graph changes as plain functions of the graph: the store's actions and the batch plan
// share them, so a batch computed apart from the store lands as the actions would place it.
import { cutWithEllipsis } from "../../model/textCut";
import type { GraphEdge, GraphNode, GraphNodeData, NodeTrigger } from "../../model/types";
import { layoutTree } from "../layout";
import type { GraphFields } from "./graphState";
import { baseData, liveOf, NODE_TYPE, patchNode, treeEdge, withLiveLast, withoutLive } from "./graphRecords";

export const MAX_CAPTURED_LABEL = 40;

export type WorkGraph = Pick<GraphFields, "nodes" | "edges" | "logIdToNodeId">;

/** A node captured from speech, before it is placed. */
export function capturedNode(id: string, label: string, logId: string, now: number, emoji?: string, speakerId?: string): GraphNode {
  const data: GraphNodeData = {
    ...baseData(cutWithEllipsis(label, MAX_CAPTURED_LABEL), logId),
    utteranceId: logId,
    updatedAt: now,
  };
  if (emoji) data.emoji = emoji;
  if (speakerId) data.speakerId = speakerId;
  return { id, type: NODE_TYPE, position: { x: 0, y: 0 }, data };
}

/** The graph laid out again with the node added; the live node stays last, below the newest node. */
export function withCapturedNode(g: WorkGraph, node: GraphNode, logId: string): WorkGraph {
  const laid = layoutTree([...withoutLive(g.nodes), node], g.edges);
  const nodes = laid.nodes;
  const live = liveOf(g.nodes);
  if (live) {
    const last = nodes[nodes.length - 1];
    nodes.push({ ...live, position: { x: last.position.x, y: last.position.y + 90 } });
  }
  return { nodes, edges: laid.edges, logIdToNodeId: { ...g.logIdToNodeId, [logId]: node.id } };
}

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

/** The node under a new tree parent (a root for null); the same graph when the move would make a cycle or names no node. */
export function withParent(g: WorkGraph, nodeId: string, newParentId: string | null): WorkGraph {
  const ids = new Set(g.nodes.map((n) => n.id));
  if (!ids.has(nodeId)) return g;
  if (newParentId !== null && (!ids.has(newParentId) || isAtOrAbove(g.edges, nodeId, newParentId))) return g;
  const edges = g.edges.filter((e) => !(e.target === nodeId && e.data?.kind === "structure"));
  if (newParentId !== null) edges.push(treeEdge(newParentId, nodeId));
  return { ...g, edges };
}

/** The whole graph laid out again, the live node kept last where it was. */
export function withRelayout(g: WorkGraph): WorkGraph {
  const laid = layoutTree(withoutLive(g.nodes), g.edges);
  return { ...g, nodes: withLiveLast(laid.nodes, liveOf(g.nodes)), edges: laid.edges };
}

export function withVitalityBoost(g: WorkGraph, id: string, amount: number): WorkGraph {
  const nodes = patchNode(g.nodes, id, (d) => ({ vitality: Math.min(1, (d.vitality ?? 1) + amount) }));
  return nodes === g.nodes ? g : { ...g, nodes };
}

export function withTrigger(g: WorkGraph, id: string, trigger: NodeTrigger | null): WorkGraph {
  const nodes = patchNode(g.nodes, id, () => ({ trigger }));
  return nodes === g.nodes ? g : { ...g, nodes };
}

/** The nodes given the topic; the same graph when all of them had it already. */
export function withTopic(g: WorkGraph, ids: readonly string[], topicId: string): WorkGraph {
  const wanted = new Set(ids);
  let changed = false;
  const nodes = g.nodes.map((n) => {
    if (!wanted.has(n.id) || n.data.topicId === topicId) return n;
    changed = true;
    return { ...n, data: { ...n.data, topicId } };
  });
  return changed ? { ...g, nodes } : g;
}
