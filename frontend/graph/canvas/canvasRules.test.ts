import { describe, expect, it } from "vitest";
import type { GraphEdge, GraphNode } from "../../model/types";
import {
  crossedMilestone,
  displayGraph,
  findProximityTarget,
  milestoneText,
  nearestHandles,
  planBridgeEdges,
  positionBelowLast,
} from "./canvasRules";

function node(id: string, x: number, y: number, data: Partial<GraphNode["data"]> = {}): GraphNode {
  return { id, type: "tessivoNode", position: { x, y }, data: { label: id, trigger: null, ...data } };
}
function edge(source: string, target: string): GraphEdge {
  return { id: `e-${source}-${target}`, source, target };
}

describe("nearestHandles", () => {
  it.each([
    [0, 0, 100, 10, "right-source", "left-target"],
    [0, 0, -100, 10, "left-source", "right-target"],
    [0, 0, 10, 100, "bottom", "top"],
    [0, 0, 10, -100, "bottom", "top"],
    [0, 0, 50, 50, "right-source", "left-target"],
  ])("(%i,%i)→(%i,%i) gives %s / %s", (ax, ay, bx, by, s, t) => {
    expect(nearestHandles(ax, ay, bx, by)).toEqual({ sourceHandle: s, targetHandle: t });
  });
});

describe("bridges over deleted nodes", () => {
  const chain = [node("A", 0, 0), node("B", 0, 100), node("C", 300, 200), node("D", 0, 300)];
  it("deleting B from A→B→C joins A to C with handles by position", () => {
    const plan = planBridgeEdges(["B"], chain, [edge("A", "B"), edge("B", "C")]);
    expect(plan).toEqual([{ source: "A", target: "C", sourceHandle: "right-source", targetHandle: "left-target" }]);
  });
  it("deleting B and C from A→B→C→D leaves no bridge", () => {
    expect(planBridgeEdges(["B", "C"], chain, [edge("A", "B"), edge("B", "C"), edge("C", "D")])).toEqual([]);
  });
  it("an existing A→C edge means no bridge", () => {
    expect(planBridgeEdges(["B"], chain, [edge("A", "B"), edge("B", "C"), edge("A", "C")])).toEqual([]);
  });
  it("two parents and two children give four bridges, parent by child in edge order", () => {
    const nodes = [node("P1", 0, 0), node("P2", 200, 0), node("X", 100, 200), node("C1", 0, 400), node("C2", 200, 400)];
    const edges = [edge("P1", "X"), edge("P2", "X"), edge("X", "C1"), edge("X", "C2")];
    const plan = planBridgeEdges(["X"], nodes, edges).map((p) => `${p.source}>${p.target}`);
    expect(plan).toEqual(["P1>C1", "P1>C2", "P2>C1", "P2>C2"]);
  });
});

describe("proximity connect", () => {
  it.each([
    [129, true],
    [130, false],
  ])("a centre %i px below another node connects: %s", (dy, connects) => {
    const other = node("O", 0, 0);
    const dragged = node("D", 0, dy);
    const t = findProximityTarget(dragged, [other, dragged], []);
    if (connects) expect(t).toEqual({ source: "O", target: "D", sourceHandle: "bottom", targetHandle: "top" });
    else expect(t).toBeNull();
  });
  it("nodes already joined either way get no second edge", () => {
    const a = node("A", 0, 0);
    const b = node("B", 0, 50);
    expect(findProximityTarget(b, [a, b], [edge("B", "A")])).toBeNull();
  });
  it("side by side, the left node is the source; stickers and the live node are ignored", () => {
    const left = node("L", 0, 0);
    const dragged = node("D", 100, 5);
    const sticker = node("S", 100, 5, { isSticker: true });
    expect(findProximityTarget(dragged, [left, dragged, sticker], [])).toMatchObject({ source: "L", target: "D" });
  });
});

describe("milestones", () => {
  it.each([
    [0, 30, 5],
    [30, 60, 50],
    [3, 12, 5],
    [5, 5, null],
    [12, 3, null],
    [250, 400, null],
  ])("from %i to %i fires %s", (a, b, m) => {
    expect(crossedMilestone(a, b)).toBe(m);
  });
  it("texts", () => {
    expect(milestoneText(100)).toBe("すごい、100 ノード達成！話が深くなってきた");
    expect(milestoneText(5)).toBe("5 ノード達成 🎉");
  });
});

describe("new node below the last", () => {
  it("a large anchor with a 25-character label", () => {
    const last = node("A", 100, 50, { trigger: "anchor", label: "あ".repeat(25) });
    expect(positionBelowLast([last, node("live", 0, 0, { isLive: true })])).toEqual({ x: 120, y: 50 + 96 + 40 });
  });
  it("nothing to go below", () => {
    expect(positionBelowLast([node("S", 0, 0, { isSticker: true })])).toBeNull();
  });
});

describe("collapsed topics", () => {
  it("members become one supernode and edges to them are re-pointed", () => {
    const nodes = [
      node("A", 0, 0),
      node("B", 100, 0, { topicId: "t1" }),
      node("C", 300, 200, { topicId: "t1" }),
      node("I", 0, 0, { topicId: "t1", imageData: "data:image/png;base64,x" }),
    ];
    const g = displayGraph(nodes, [edge("A", "B"), edge("B", "C")], [{ id: "t1", label: "話題", createdAt: 0, collapsed: true }]);
    expect(g.nodes.map((n) => n.id)).toEqual(["A"]);
    expect(g.supernodes).toHaveLength(1);
    expect(g.supernodes[0]).toMatchObject({ id: "super-t1", position: { x: 70, y: 60 }, data: { nodeCount: 2, tint: "108,76,255" } });
    expect(g.edges).toEqual([{ id: "e-A-B", source: "A", target: "super-t1", sourceHandle: undefined, targetHandle: "top" }]);
  });
  it("a topic of only stickers and images gets no supernode and its nodes are hidden", () => {
    const nodes = [node("S", 0, 0, { topicId: "t", isSticker: true }), node("X", 0, 0)];
    const g = displayGraph(nodes, [], [{ id: "t", label: "", createdAt: 0, collapsed: true }]);
    expect(g.supernodes).toEqual([]);
    expect(g.nodes.map((n) => n.id)).toEqual(["X"]);
  });
});
