import { describe, expect, it } from "vitest";
import { isTopicFrameMember, topicFrameBox } from "./frameBoxes";
import { layoutTree, nodeSize } from "./layout";
import { mergeGroups } from "./mergeGroups";
import { drawnLabelSize, drawnNodeSize } from "./nodeDrawnSize";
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

  it("leave no node on another after a merge locks one of a lower topic in place", () => {
    // The last topic: an anchor and two roots beside it, merged into one locked node.
    const edges = [edge("t1-a", "t1-b"), edge("t1-a", "t1-c"), edge("t2-a", "t2-b")];
    const first = layoutTree(MEETING, edges, { now: NOW });
    const merged = mergeGroups(first.nodes, first.edges, [{ ids: ["t3-b", "t3-c"], label: "t3-b の話題" }], () => "merged");
    const out = layoutTree(merged.nodes, merged.edges, { now: NOW });
    const box = (n: GraphNode) => ({ ...n.position, ...nodeSize(n) });
    const meeting: string[] = [];
    for (const [i, a] of out.nodes.entries())
      for (const b of out.nodes.slice(i + 1)) {
        const [p, q] = [box(a), box(b)];
        if (p.x < q.x + q.width && q.x < p.x + p.width && p.y < q.y + q.height && q.y < p.y + p.height) meeting.push(`${a.id}/${b.id}`);
      }
    expect(meeting).toEqual([]);
    expect(framesMeet(out.nodes, ["t1", "t2", "t3"])).toEqual([]);
  });

  it("keeps the tree edge into a node placed apart in its own topic", () => {
    const out = layoutTree(MEETING, [edge("t1-a", "t1-b"), edge("t1-b", "t3-c"), edge("t3-a", "t3-c")], { now: NOW });
    expect(out.edges.map((e) => e.id)).toContain("e-t1-b-t3-c");
    expect(out.edges.map((e) => e.id)).not.toContain("e-t3-a-t3-c");
  });
});

describe("topic frames round their nodes", () => {
  const inside = (n: GraphNode, f: ReturnType<typeof topicFrameBox>) => {
    const s = drawnNodeSize(n);
    return n.position.x >= f.left && n.position.y >= f.top && n.position.x + s.width <= f.left + f.width && n.position.y + s.height <= f.top + f.height;
  };
  // Wide labels (the widest a node draws), an emoji, and a node the canvas measured larger than any estimate.
  const WIDE = "来期の広告宣伝費と採用計画の見直しについての確認事項";
  const nodes = ["t1", "t2"].flatMap((t) => [
    node(`${t}-a`, t, { trigger: "anchor", label: WIDE, emoji: "📅" }),
    node(`${t}-b`, t, { label: WIDE }),
    { ...node(`${t}-c`, t, { label: "短い" }), measured: { width: 300, height: 140 } },
  ]);
  const edges = ["t1", "t2"].flatMap((t) => [edge(`${t}-a`, `${t}-b`), edge(`${t}-a`, `${t}-c`)]);

  it("at their drawn sizes, and stay apart", () => {
    const out = layoutTree(nodes, edges, { now: NOW }).nodes;
    for (const t of ["t1", "t2"]) {
      const members = out.filter((n) => isTopicFrameMember(n, t));
      const f = topicFrameBox(members);
      expect(members.filter((n) => !inside(n, f)).map((n) => n.id)).toEqual([]);
    }
    expect(framesMeet(out, ["t1", "t2"])).toEqual([]);
  });

  it.each([
    ["a short label", "予算", false, false, { width: 80, height: 51 }],
    ["a wide label wraps at the view's width", WIDE, false, false, { width: 235, height: 71 }],
    ["a large label with an emoji", WIDE, true, true, { width: 267, height: 107 }],
  ])("estimates %s as the view draws it", (_name, label, large, emoji, size) => {
    expect(drawnLabelSize(label, large, emoji)).toEqual(size);
  });
});
