import { describe, expect, it } from "vitest";
import { isTopicFrameMember, topicFrameBox } from "./frameBoxes";
import { layoutTree } from "./layout";
import type { GraphEdge, GraphNode, GraphNodeData } from "../model/types";

const NOW = 1_800_000_000_000;

function node(id: string, topicId: string, data: Partial<GraphNodeData> = {}): GraphNode {
  return { id, type: "tessivoNode", position: { x: 0, y: 0 }, data: { label: `${id} の話題`, trigger: null, lockedByUser: false, updatedAt: NOW, topicId, ...data } };
}
const edge = (source: string, target: string): GraphEdge => ({ id: `e-${source}-${target}`, source, target, data: { kind: "structure" } });

function framesMeet(nodes: GraphNode[], topics: string[]): string[] {
  const frames = topics.map((t) => [t, topicFrameBox(nodes.filter((n) => isTopicFrameMember(n, t)))] as const);
  const hits: string[] = [];
  for (let i = 0; i < frames.length; i++)
    for (let j = i + 1; j < frames.length; j++) {
      const [a, fa] = frames[i];
      const [b, fb] = frames[j];
      if (fa.left < fb.left + fb.width && fb.left < fa.left + fa.width && fa.top < fb.top + fb.height && fb.top < fa.top + fa.height) hits.push(`${a}/${b}`);
    }
  return hits;
}

// Three topics of an anchor with two children each.
const MEETING = ["t1", "t2", "t3"].flatMap((t) => [node(`${t}-a`, t, { trigger: "anchor" }), node(`${t}-b`, t), node(`${t}-c`, t)]);
const TREE = ["t1", "t2", "t3"].flatMap((t) => [edge(`${t}-a`, `${t}-b`), edge(`${t}-a`, `${t}-c`)]);

describe("topic frames after layout", () => {
  it.each<[string, number, GraphEdge[]]>([
    ["the default gaps", 44, TREE],
    // Groups 2.5 × 12 = 30 px apart: the frames' own padding is larger.
    ["tight vertical gaps", 12, TREE],
    // A child drawn under another topic's node: its topic's frame would reach up into the other.
    ["an edge from one topic's node to another's", 44, [...TREE, edge("t1-b", "t3-c")]],
  ])("never meet with %s", (_, V_GAP, edges) => {
    const out = layoutTree(MEETING, edges, { now: NOW, gaps: { V_GAP, SIBLING_GAP: 16, H_GAP: 28 } });
    expect(framesMeet(out.nodes, ["t1", "t2", "t3"])).toEqual([]);
    const ys = out.nodes.map((n) => n.position.y);
    expect(ys).toEqual([...ys].sort((a, b) => a - b));
  });

  it("keeps the tree edge into a node placed apart in its own topic", () => {
    const out = layoutTree(MEETING, [edge("t1-a", "t1-b"), edge("t1-b", "t3-c"), edge("t3-a", "t3-c")], { now: NOW });
    expect(out.edges.map((e) => e.id)).toContain("e-t1-b-t3-c");
    expect(out.edges.map((e) => e.id)).not.toContain("e-t3-a-t3-c");
  });
});
