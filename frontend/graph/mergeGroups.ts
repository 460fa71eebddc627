// Replaces groups of nodes by one merged node each, in one walk over the nodes and edges.
// Gives the same graph as merging the groups one after another. Pure.
import { makeId } from "../model/ids";
import type { GraphEdge, GraphNode, GraphNodeData } from "../model/types";

export interface MergeGroup {
  ids: readonly string[];
  label: string;
}

export interface MergedGraph {
  nodes: GraphNode[];
  edges: GraphEdge[];
  /** The merged nodes' ids, one per group that named at least two nodes, in group order. */
  mergedIds: string[];
}

function mergedNode(template: GraphNode, label: string, id: string): GraphNode {
  const data: GraphNodeData = {
    ...template.data,
    label,
    lockedByUser: true,
    logId: `merged-${id}`,
    provisional: false,
    analysisStage: "committed",
  };
  delete data.utteranceId;
  return { ...template, id, data };
}

/**
 * Each group that names two or more nodes becomes a copy of its first member in graph order
 * under a new id; members leave the list and the merged nodes follow the others in group order.
 * Edges between members of one group go; an edge gains "-m" for every group whose member it
 * touched and points at the merged nodes; self-loops go, and of edges with the same ends only
 * the first stays. Groups must not share nodes. Returns the input lists when no group merges.
 */
export function mergeGroups(
  nodes: readonly GraphNode[],
  edges: readonly GraphEdge[],
  groups: readonly MergeGroup[],
  newId: () => string = () => makeId("node"),
): MergedGraph {
  const present = new Map<string, number>();
  nodes.forEach((n, i) => present.set(n.id, i));

  // Node id -> index of the group it is merged into.
  const groupOf = new Map<string, number>();
  const merged: GraphNode[] = [];
  const mergedIdOfGroup: string[] = [];
  for (const g of groups) {
    const members = [...new Set(g.ids)].filter((id) => present.has(id)).sort((a, b) => present.get(a)! - present.get(b)!);
    if (g.ids.length < 2 || members.length < 2) continue;
    const id = newId();
    const k = mergedIdOfGroup.length;
    mergedIdOfGroup.push(id);
    for (const m of members) groupOf.set(m, k);
    merged.push(mergedNode(nodes[present.get(members[0])!], g.label, id));
  }
  if (merged.length === 0) return { nodes: [...nodes], edges: [...edges], mergedIds: [] };

  const outNodes = nodes.filter((n) => !groupOf.has(n.id));
  outNodes.push(...merged);

  const seen = new Set<string>();
  const outEdges: GraphEdge[] = [];
  for (const e of edges) {
    const gs = groupOf.get(e.source);
    const gt = groupOf.get(e.target);
    if (gs !== undefined && gs === gt) continue;
    const source = gs === undefined ? e.source : mergedIdOfGroup[gs];
    const target = gt === undefined ? e.target : mergedIdOfGroup[gt];
    if (source === target) continue;
    const key = `${source}\u0000${target}`;
    if (seen.has(key)) continue;
    seen.add(key);
    const marks = (gs === undefined ? 0 : 1) + (gt === undefined ? 0 : 1);
    outEdges.push(marks === 0 ? e : { ...e, id: e.id + "-m".repeat(marks), source, target });
  }
  return { nodes: outNodes, edges: outEdges, mergedIds: mergedIdOfGroup };
}
