// Graphs shaped like a long meeting, for the benchmarks.
import type { GraphEdge, GraphNode } from "../../model/types";

/** `count` nodes in topic trees of about 25, a third of them long untouched (drift). */
export function meetingGraph(count: number, now: number): { nodes: GraphNode[]; edges: GraphEdge[] } {
  const nodes: GraphNode[] = [];
  const edges: GraphEdge[] = [];
  for (let i = 0; i < count; i++) {
    const id = `node-${i}`;
    const topic = `topic-${Math.floor(i / 25)}`;
    const old = i % 3 === 0;
    nodes.push({
      id,
      type: "tessivoNode",
      position: { x: 0, y: 0 },
      data: {
        label: "議題について話した内容".repeat(1 + (i % 3)),
        trigger: i % 25 === 0 ? "anchor" : null,
        topicId: topic,
        updatedAt: old ? now - 600_000 : now - 1_000,
      },
    });
    if (i % 25 !== 0) {
      const parent = `node-${i - 1 - (i % 4)}`;
      edges.push({ id: `e-${parent}-${id}`, source: parent, target: id, data: { kind: "structure" } });
    }
  }
  return { nodes, edges };
}
