import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { resetGraphStore, useGraphStore } from "./graphStore";
import type { GraphEdge, GraphNode } from "../model/types";

const g = () => useGraphStore.getState();

function node(id: string, extra: Partial<GraphNode["data"]> = {}, x = 0, y = 0): GraphNode {
  return { id, type: "tessivoNode", position: { x, y }, data: { label: id, trigger: null, ...extra } };
}
function edge(source: string, target: string, kind?: "structure" | "sticky"): GraphEdge {
  return { id: `e-${source}-${target}`, source, target, ...(kind ? { data: { kind } } : {}) };
}

beforeEach(() => resetGraphStore());
afterEach(() => vi.useRealTimers());

describe("undo history", () => {
  it("keeps the last 50 recorded steps", () => {
    for (let i = 0; i < 51; i++) g().addManualNode({ x: i, y: 0 }, `n${i}`);
    expect(g().undoStack).toHaveLength(50);
    for (let i = 0; i < 50; i++) g().undo();
    expect(g().nodes.map((n) => n.data.label)).toEqual(["n0"]);
    g().undo();
    expect(g().nodes).toHaveLength(1);
  });

  it("empties the redo stack on a new recorded step", () => {
    g().addManualNode({ x: 0, y: 0 }, "a");
    g().addManualNode({ x: 0, y: 0 }, "b");
    g().undo();
    expect(g().redoStack).toHaveLength(1);
    g().redo();
    expect(g().nodes.map((n) => n.data.label)).toEqual(["a", "b"]);
    g().undo();
    g().updateNodeLabel(g().nodes[0].id, "a2");
    expect(g().redoStack).toEqual([]);
  });

  it("keeps the live node last through undo and redo", () => {
    g().addManualNode({ x: 0, y: 0 }, "a");
    g().setLiveNodeText("speaking", "u-1");
    g().addManualNode({ x: 0, y: 0 }, "b");
    g().undo();
    expect(g().nodes.map((n) => n.id.startsWith("live") ? "live" : n.data.label)).toEqual(["a", "live"]);
    expect(g().undoStack.every((s) => s.nodes.every((n) => !n.data.isLive))).toBe(true);
    g().redo();
    expect(g().nodes.at(-1)!.id).toBe("live-node");
    expect(g().liveNodeId).toBe("live-node");
  });
});

describe("undo steps per action", () => {
  type Case = [string, () => unknown, number];
  // Each user action is one undo step; the pipeline's and the canvas's bookkeeping, images and edge styles are none.
  const cases: Case[] = [
    ["addManualNode", () => g().addManualNode({ x: 0, y: 0 }, "m"), 1],
    ["addKnowledgeSticky", () => g().addKnowledgeSticky("a", "note"), 1],
    ["updateNodeLabel", () => g().updateNodeLabel("a", "A"), 1],
    ["updateNodeTrigger", () => g().updateNodeTrigger("a", "anchor"), 1],
    ["updateNodeAccent", () => g().updateNodeAccent("a", "contrast"), 1],
    ["updateNodeSize", () => g().updateNodeSize("a", true), 1],
    ["markNodeAsKnowledge", () => g().markNodeAsKnowledge("a", "https://ja.wikipedia.org/wiki/A"), 1],
    ["deleteNodes", () => g().deleteNodes(["b"]), 1],
    ["addEdge", () => g().addEdge(edge("b", "c")), 1],
    ["deleteEdges", () => g().deleteEdges(["e-a-b"]), 1],
    ["mergeNodes", () => g().mergeNodes(["a", "b"], "ab"), 1],
    ["relayoutGraph", () => g().relayoutGraph(), 1],
    ["consolidateDuplicates of two groups", () => g().consolidateDuplicates(), 1],
    ["pushUndo (drag start)", () => g().pushUndo(), 1],
    ["captureNode", () => g().captureNode("x", "b9"), 0],
    ["lockNode", () => g().lockNode("a"), 0],
    ["assignTopicId", () => g().assignTopicId(["a"], "t1"), 0],
    ["placeChildrenBelowParent", () => g().placeChildrenBelowParent("a", ["b"]), 0],
    ["reparentNodeById", () => g().reparentNodeById("c", "a"), 0],
    ["markEdgeAsKnowledge", () => g().markEdgeAsKnowledge("a", "b"), 0],
    ["setEdges", () => g().setEdges([]), 0],
    ["addImageNode", () => g().addImageNode({ x: 0, y: 0 }, "data:image/png;base64,AA=="), 0],
    ["updateEdgeStyle", () => g().updateEdgeStyle("e-a-b", { stroke: "red" }), 0],
    ["boostNodeVitality", () => g().boostNodeVitality("a", 0.1), 0],
    ["replaceGraph", () => g().replaceGraph({ nodes: [] }), 0],
    ["updateNodeLabel of a missing node", () => g().updateNodeLabel("gone", "x"), 0],
    ["updateEdgeStyle of a missing edge", () => g().updateEdgeStyle("gone", { stroke: "red" }), 0],
  ];

  it.each(cases)("%s records %i", (_name, act, steps) => {
    const nodes = [node("a", { label: "予算" }), node("b", { label: "予算" }), node("c", { label: "天気" }), node("d", { label: "天気" })];
    useGraphStore.setState({ nodes, edges: [edge("a", "b"), edge("b", "c")] });
    const before = { nodes: g().nodes, edges: g().edges };
    act();
    expect(g().undoStack).toHaveLength(steps);
    if (steps === 1) {
      g().undo();
      expect({ nodes: g().nodes, edges: g().edges }).toEqual(before);
    }
  });
});

describe("captureNode", () => {
  it.each([
    ["あ".repeat(40), "あ".repeat(40)],
    ["あ".repeat(41), "あ".repeat(39) + "…"],
    // Counted as a reader counts: an emoji is one character however many units it takes.
    ["😀".repeat(20) + "x", "😀".repeat(20) + "x"],
    ["👨‍👩‍👧".repeat(41), "👨‍👩‍👧".repeat(39) + "…"],
  ])("cuts %j to at most 40 characters", (label, expected) => {
    const id = g().captureNode(label, "b1");
    expect(g().nodes.find((n) => n.id === id)!.data.label).toBe(expected);
  });

  it("lays out the new node, maps its log id and records no undo step", () => {
    const id = g().captureNode("決定事項", "batch-1", "", undefined, "s1");
    const n = g().nodes.find((x) => x.id === id)!;
    expect(id).toMatch(/^node-[0-9a-z]+-[0-9a-z]{0,5}$/);
    expect(n.position).toEqual({ x: -60, y: 0 });
    expect(n.data).toMatchObject({ trigger: null, tone: "exploring", lockedByUser: false, logId: "batch-1", utteranceId: "batch-1", speakerId: "s1", level: "ROOT" });
    expect(g().logIdToNodeId).toEqual({ "batch-1": id });
    expect(g().undoStack).toEqual([]);
  });

  it("keeps the live node last, 90 below the last laid-out node", () => {
    g().setLiveNodeText("…", "u-1");
    g().captureNode("a", "b1");
    const last = g().nodes.at(-2)!;
    expect(g().nodes.at(-1)!.position).toEqual({ x: last.position.x, y: last.position.y + 90 });
  });

  it("announces a node with an emoji 120 ms later", () => {
    vi.useFakeTimers();
    const id = g().captureNode("祝", "b1", "", "🎉");
    vi.advanceTimersByTime(119);
    expect(g().emojiBurst).toBeNull();
    vi.advanceTimersByTime(1);
    expect(g().emojiBurst).toEqual({ emoji: "🎉", nodeId: id });
  });
});

describe("live node", () => {
  it("is placed below the last node, or at (240, 100) on an empty graph", () => {
    g().setLiveNodeText("a", "u-1");
    expect(g().nodes[0].position).toEqual({ x: 240, y: 100 });
    g().clearLiveNode();
    useGraphStore.setState({ nodes: [node("x", {}, 10, 20)] });
    g().setLiveNodeText("a", "u-1");
    expect(g().nodes[1]).toMatchObject({ id: "live-node", draggable: false, selectable: false, position: { x: 10 + 60 - 100, y: 110 } });
    expect(g().nodes[1].data).toMatchObject({ isLive: true, provisional: true, analysisStage: "live", logId: "live" });
  });

  it("changes nothing for an unchanged text, or a clear without a live node", () => {
    g().setLiveNodeText("a", "u-1");
    const calls = vi.fn();
    const stop = useGraphStore.subscribe(calls);
    g().setLiveNodeText("a", "u-1");
    g().clearLiveNode();
    g().clearLiveNode();
    expect(calls).toHaveBeenCalledTimes(1);
    g().setLiveNodeText("a", "u-2");
    stop();
  });
});

describe("node actions", () => {
  it("opens the label editor only for a manual node without a label", () => {
    const a = g().addManualNode({ x: 1, y: 2 }, "given");
    expect(g().editingNodeId).toBeNull();
    const b = g().addManualNode({ x: 1, y: 2 }, "");
    expect(g().editingNodeId).toBe(b);
    expect(g().nodes.find((n) => n.id === b)!.data).toMatchObject({ label: "新しいノード", lockedByUser: true, logId: `manual-${b}`, customLarge: false });
    expect(a).not.toBe(b);
  });

  it("puts a knowledge note right of its node, and at (224, -8) for a missing one", () => {
    useGraphStore.setState({ nodes: [{ ...node("n", {}, 100, 50), measured: { width: 300, height: 80 } }] });
    const note = g().addKnowledgeSticky("n", "Wiki", "https://ja.wikipedia.org/wiki/X", undefined, ["f1"]);
    expect(g().nodes.find((x) => x.id === note)!.position).toEqual({ x: 424, y: 42 });
    expect(g().edges[0]).toMatchObject({ id: `e-sticky-n-${note}`, source: "n", target: note, sourceHandle: "right-source", targetHandle: "left-target", data: { kind: "sticky" } });
    const lost = g().addKnowledgeSticky("gone", "Wiki");
    expect(g().nodes.find((x) => x.id === lost)!.position).toEqual({ x: 224, y: -8 });
    expect(note).toMatch(/^knowsticky-/);
  });

  it("deletes nodes with their edges", () => {
    useGraphStore.setState({ nodes: [node("a"), node("b"), node("c")], edges: [edge("a", "b"), edge("b", "c"), edge("a", "c")] });
    g().deleteNodes(["b"]);
    expect(g().edges.map((e) => e.id)).toEqual(["e-a-c"]);
  });

  it("caps vitality at 1", () => {
    useGraphStore.setState({ nodes: [node("a", { vitality: 0.5 }), node("b")] });
    g().boostNodeVitality("a", 0.2);
    g().boostNodeVitality("b", 0.2);
    expect(g().nodes.map((n) => n.data.vitality)).toEqual([0.7, 1]);
  });

  it("places children below a parent, the first alone in tree mode", () => {
    useGraphStore.setState({ nodes: [node("p", {}, 0, 0), node("a"), node("b"), node("c")] });
    g().placeChildrenBelowParent("p", ["a", "b", "c"]);
    const at = (id: string) => g().nodes.find((n) => n.id === id)!.position;
    expect(at("a")).toEqual({ x: 0, y: 110 });
    expect([at("b"), at("c")]).toEqual([{ x: -112, y: 240 }, { x: 112, y: 240 }]);
    g().placeChildrenBelowParent("p", ["a", "b"], "row");
    expect([at("a"), at("b")]).toEqual([{ x: -112, y: 110 }, { x: 112, y: 110 }]);
  });
});

describe("reparentNodeById", () => {
  beforeEach(() => {
    useGraphStore.setState({ nodes: [node("a"), node("b"), node("c")], edges: [edge("a", "b", "structure"), edge("b", "c", "structure")] });
  });

  it("refuses the node itself and its descendants", () => {
    const before = g().edges;
    g().reparentNodeById("a", "a");
    g().reparentNodeById("a", "c");
    g().reparentNodeById("a", "missing");
    expect(g().edges).toBe(before);
  });

  it("moves the tree edge, or drops it for no parent", () => {
    g().reparentNodeById("c", "a");
    expect(g().edges.map((e) => e.id)).toEqual(["e-a-b", "e-a-c"]);
    expect(g().edges[1]).toMatchObject({ sourceHandle: "bottom", targetHandle: "top", data: { kind: "structure" }, style: { strokeWidth: 1.4 } });
    g().reparentNodeById("c", null);
    expect(g().edges.map((e) => e.id)).toEqual(["e-a-b"]);
  });
});

describe("mergeNodes", () => {
  it("drops edges between members, keeps one edge to a shared neighbour, and puts the locked result last", () => {
    useGraphStore.setState({
      nodes: [node("a", { utteranceId: "u" }), node("b"), node("x"), node("y")],
      edges: [edge("a", "b"), edge("a", "x"), edge("b", "x"), edge("y", "b")],
    });
    g().mergeNodes(["b", "a"], "合併");
    const merged = g().nodes.at(-1)!;
    expect(g().nodes.map((n) => n.id).slice(0, 2)).toEqual(["x", "y"]);
    expect(merged.data).toMatchObject({ label: "合併", lockedByUser: true, logId: `merged-${merged.id}`, provisional: false, analysisStage: "committed" });
    expect(merged.data.utteranceId).toBeUndefined();
    expect(g().edges.map((e) => [e.id, e.source, e.target])).toEqual([
      ["e-a-x-m", merged.id, "x"],
      ["e-y-b-m", "y", merged.id],
    ]);
    expect(g().editingNodeId).toBe(merged.id);
    expect(g().undoStack).toHaveLength(1);
  });

  it("does nothing with fewer than two existing members", () => {
    useGraphStore.setState({ nodes: [node("a")] });
    g().mergeNodes(["a", "gone"], "x");
    expect(g().nodes.map((n) => n.id)).toEqual(["a"]);
    expect(g().undoStack).toEqual([]);
  });
});

describe("consolidateDuplicates", () => {
  it("merges equal and contained labels into the longest, never a locked node", () => {
    useGraphStore.setState({
      nodes: [node("1", { label: "会議メモ共有" }), node("2", { label: "会議メモ共有の件" }), node("3", { label: "UI" }), node("4", { label: "UI改善" }), node("5", { label: "ok" }), node("6", { label: "ok" }), node("7", { label: "会議メモ共有", lockedByUser: true })],
    });
    expect(g().consolidateDuplicates()).toEqual({ clusters: 2, merged: 2 });
    const labels = g().nodes.map((n) => n.data.label).sort();
    expect(labels).toEqual(["UI", "UI改善", "ok", "会議メモ共有", "会議メモ共有の件"].sort());
    // The whole pass is one undo point.
    expect(g().undoStack).toHaveLength(1);
  });

  it("joins chains through the label similarity and records nothing when nothing matches", () => {
    const similarity = (a: string, b: string) => (a[0] === b[0] && Math.abs(a.length - b.length) === 1 ? 1 : 0);
    useGraphStore.setState({ nodes: [node("a", { label: "ab" }), node("b", { label: "abc" }), node("c", { label: "abcd" })] });
    expect(g().consolidateDuplicates(0.62, similarity)).toEqual({ clusters: 1, merged: 2 });
    expect(g().nodes.map((n) => n.data.label)).toEqual(["abcd"]);
    resetGraphStore();
    useGraphStore.setState({ nodes: [node("s", { isSticker: true, label: "x" }), node("t", { isSticker: true, label: "x" })] });
    expect(g().consolidateDuplicates()).toEqual({ clusters: 0, merged: 0 });
    expect(g().undoStack).toEqual([]);
  });
});
