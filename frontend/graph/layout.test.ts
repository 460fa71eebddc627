import { describe, expect, it } from "vitest";
import { estimateNodeSize, layoutTree, nodeSize, resolveOverlaps } from "./layout";
import type { EdgeKind, GraphEdge, GraphNode, GraphNodeData } from "../model/types";

const NOW = 1_800_000_000_000;
const GAPS = { V_GAP: 44, SIBLING_GAP: 16, H_GAP: 28 };

function node(id: string, data: Partial<GraphNodeData> = {}, position = { x: 0, y: 0 }): GraphNode {
  return {
    id,
    type: "tessivoNode",
    position,
    data: { label: "テスト", trigger: null, tone: "exploring", lockedByUser: false, updatedAt: NOW, ...data },
  };
}
function edge(source: string, target: string, kind: EdgeKind = "structure"): GraphEdge {
  return { id: `e-${source}-${target}`, source, target, data: { kind } };
}
const layout = (nodes: GraphNode[], edges: GraphEdge[] = []) => layoutTree(nodes, edges, { now: NOW, gaps: GAPS });
const pos = (nodes: GraphNode[], id: string) => nodes.find((n) => n.id === id)!.position;

describe("estimateNodeSize", () => {
  it.each([
    ["", false, 120, 66],
    ["", true, 160, 84],
    ["abcdefghij", false, 120, 66],
    ["a".repeat(30), false, 240, 68],
    ["あ".repeat(15), false, 231, 66],
    ["あ".repeat(17), false, 240, 68],
    ["a\nb", false, 120, 68],
    ["😀😀", false, 120, 66],
    ["あ".repeat(20), true, 280, 84],
    ["あ".repeat(50), true, 280, 28 + 4 * 25],
  ])("%j (large %s) is %i × %i", (label, large, width, height) => {
    expect(estimateNodeSize(label, large)).toEqual({ width, height });
  });

  it("counts an anchor or an enlarged node as large", () => {
    expect(nodeSize(node("a", { trigger: "anchor", label: "" }))).toEqual({ width: 160, height: 84 });
    expect(nodeSize(node("a", { customLarge: true, label: "" }))).toEqual({ width: 160, height: 84 });
  });
});

describe("layoutTree", () => {
  it("puts a single recent node at the top centre", () => {
    const out = layout([node("a")]);
    expect(out.nodes[0].position).toEqual({ x: -60, y: 0 });
    expect(out.nodes[0].data.level).toBe("ROOT");
  });

  it("keeps an only child 56 below its parent and three children 44 below, 16 apart, centred, the overlap pass moving the middle one", () => {
    const one = layout([node("p"), node("c")], [edge("p", "c")]).nodes;
    expect(pos(one, "p")).toEqual({ x: -60, y: 0 });
    expect(pos(one, "c")).toEqual({ x: -60, y: 66 + 56 });

    const three = layout([node("p"), node("a"), node("b"), node("c")], [edge("p", "a"), edge("p", "b"), edge("p", "c")]).nodes;
    expect(pos(three, "p")).toEqual({ x: -60, y: 0 });
    expect([pos(three, "a"), pos(three, "b"), pos(three, "c")]).toEqual([
      { x: -196, y: 110 },
      // 16 apart is inside the 24 px overlap margin: the middle child goes below its left neighbour.
      { x: -60, y: 110 + 66 + 14 },
      { x: 76, y: 110 },
    ]);
    expect(three.map((n) => n.data.level)).toEqual(["ROOT", "AGENDA", "AGENDA", "AGENDA"]);
  });

  it("wraps roots 240 wide after the fourth of a row", () => {
    const wide = "あ".repeat(16); // 240 × 68
    const nodes = Array.from({ length: 8 }, (_, i) => node(`r${i}`, { label: wide, topicId: "t" }));
    const out = layout(nodes).nodes;
    const xs = [-564, -268, 28, 324];
    for (let i = 0; i < 8; i++) expect(pos(out, `r${i}`)).toEqual({ x: xs[i % 4], y: i < 4 ? 0 : 68 + 88 });
  });

  it("stacks topic groups 2.5 × V_GAP apart in order of first occurrence", () => {
    const out = layout([node("a1", { topicId: "A" }), node("b1", { topicId: "B" }), node("a2", { topicId: "A" })]).nodes;
    expect(pos(out, "a1").y).toBe(0);
    expect(pos(out, "a2").y).toBe(0);
    expect(pos(out, "b1")).toEqual({ x: -60, y: 66 + 88 + 22 });
  });

  it("stands nodes without an update time in one column, pushed 14 apart by the overlap pass", () => {
    // The column steps by height + 12; the overlap margin of 14 then moves each node down.
    const out = layout([node("a", { updatedAt: undefined }), node("b", { updatedAt: undefined }), node("c", { updatedAt: undefined })]).nodes;
    expect(out.map((n) => [n.id, n.position.x, n.position.y])).toEqual([
      ["a", 0, 0],
      ["b", 0, 80],
      ["c", 0, 160],
    ]);
    expect(out.every((n) => n.data.isDrift === true)).toBe(true);
  });

  it("moves old nodes right of the tree and keeps linked ones for five minutes", () => {
    const out = layout(
      [node("root"), node("old", { updatedAt: NOW - 31_000 }), node("linked", { updatedAt: NOW - 200_000 })],
      [edge("root", "linked")],
    );
    expect(pos(out.nodes, "old")).toEqual({ x: 60 + 32, y: 0 });
    expect(out.nodes.find((n) => n.id === "old")!.data.isDrift).toBe(true);
    expect(pos(out.nodes, "linked")).toEqual({ x: -60, y: 122 });
  });

  it("pushes the later of two dropped manual nodes 14 below the other", () => {
    const m = (id: string) => node(id, { lockedByUser: true, label: "新しいノード", updatedAt: undefined }, { x: 500, y: 500 });
    const out = layout([node("captured"), m("m1"), m("m2")]).nodes;
    expect(pos(out, "m1")).toEqual({ x: 500, y: 500 });
    expect(pos(out, "m2")).toEqual({ x: 500, y: 500 + 66 + 14 });
  });

  it("returns a graph of locked nodes unchanged", () => {
    const nodes = [node("a", { lockedByUser: true }), node("b", { lockedByUser: true })];
    const edges = [edge("a", "b")];
    const out = layout(nodes, edges);
    expect(out.nodes).toEqual(nodes);
    expect(out.nodes[0]).toBe(nodes[0]);
    expect(out.edges[0]).toBe(edges[0]);
  });

  it("keeps a given level after the node moved deeper", () => {
    const out = layout([node("p"), node("q"), node("c", { level: "AGENDA" })], [edge("p", "q"), edge("q", "c")]).nodes;
    expect(out.find((n) => n.id === "c")!.data.level).toBe("AGENDA");
    expect(out.find((n) => n.id === "q")!.data.level).toBe("AGENDA");
  });

  it("gives depth levels down a chain and survives a cycle", () => {
    const ids = ["a", "b", "c", "d", "e"];
    const chain = layout(ids.map((id) => node(id)), ids.slice(1).map((id, i) => edge(ids[i], id))).nodes;
    expect(ids.map((id) => chain.find((n) => n.id === id)!.data.level)).toEqual(["ROOT", "AGENDA", "DETAIL", "EVIDENCE", "EVIDENCE"]);
    const cycle = layout([node("x"), node("y")], [edge("x", "y", "knowledge"), edge("y", "x", "knowledge")]).nodes;
    expect(cycle.every((n) => n.data.level !== undefined)).toBe(true);
  });

  it("ignores review edges for parents and links", () => {
    const out = layout([node("a"), node("b"), node("old", { updatedAt: NOW - 60_000 })], [edge("a", "b", "review"), edge("a", "old", "review")]);
    expect(pos(out.nodes, "a").y).toBe(0);
    expect(pos(out.nodes, "b").y).toBe(0);
    expect(out.nodes.find((n) => n.id === "old")!.data.isDrift).toBe(true);
    expect(out.edges).toHaveLength(2);
  });

  it("keeps one tree edge per child from its layout parent, with bottom and top handles", () => {
    const edges = [edge("p", "c"), edge("q", "c"), edge("p", "old"), { ...edge("p", "q", "knowledge"), sourceHandle: "right-source" }];
    const out = layout([node("p"), node("q"), node("c"), node("old", { updatedAt: NOW - 400_000 })], edges);
    expect(out.edges.map((e) => [e.id, e.sourceHandle, e.targetHandle])).toEqual([
      ["e-p-c", "bottom", "top"],
      ["e-p-q", "right-source", undefined],
    ]);
  });

  it("returns the same layout for the same input", () => {
    const nodes = Array.from({ length: 40 }, (_, i) => node(`n${i}`, { label: "x".repeat(i), topicId: `t${i % 3}` }));
    const edges = nodes.slice(1).map((n, i) => edge(`n${Math.floor(i / 3)}`, n.id));
    expect(layout(nodes, edges)).toEqual(layout(nodes, edges));
  });

  it("lays out a chain of 20,000 nodes without running out of stack", () => {
    const nodes = Array.from({ length: 20_000 }, (_, i) => node(`n${i}`));
    const edges = nodes.slice(1).map((n, i) => edge(`n${i}`, n.id));
    const out = layout(nodes, edges).nodes;
    expect(pos(out, "n19999").y).toBe(19_999 * (66 + 56));
    expect(out.find((n) => n.id === "n19999")!.data.level).toBe("EVIDENCE");
  }, 30_000);

  it("never changes the input records", () => {
    const nodes = [node("p"), node("c", { updatedAt: undefined })];
    const frozen = JSON.stringify(nodes);
    layout(nodes, [edge("p", "c")]);
    expect(JSON.stringify(nodes)).toBe(frozen);
  });
});

describe("resolveOverlaps", () => {
  // The plain form: every node against every node before it, in order.
  function naive(sorted: GraphNode[]): GraphNode[] {
    const out: GraphNode[] = [];
    for (const n of sorted) {
      const s = nodeSize(n);
      let y = n.position.y;
      for (const o of out) {
        const t = nodeSize(o);
        if (n.position.x < o.position.x + t.width + 24 && n.position.x + s.width + 24 > o.position.x && y < o.position.y + t.height + 14 && y + s.height + 14 > o.position.y)
          y = o.position.y + t.height + 14;
      }
      out.push(y === n.position.y ? n : { ...n, position: { x: n.position.x, y } });
    }
    return out;
  }

  it("gives the same places as comparing every pair", () => {
    let seed = 7;
    const rand = () => ((seed = (seed * 1103515245 + 12345) % 2 ** 31) / 2 ** 31);
    for (let round = 0; round < 20; round++) {
      const nodes = Array.from({ length: 150 }, (_, i) =>
        node(`n${i}`, { label: "あ".repeat(Math.floor(rand() * 30)), trigger: rand() < 0.1 ? "anchor" : null }, {
          x: Math.round(rand() * 1600 - 800),
          y: Math.round(rand() * 1200),
        }),
      ).sort((a, b) => a.position.y - b.position.y || a.position.x - b.position.x);
      expect(resolveOverlaps(nodes, nodeSize).map((n) => n.position)).toEqual(naive(nodes).map((n) => n.position));
    }
  });
});
