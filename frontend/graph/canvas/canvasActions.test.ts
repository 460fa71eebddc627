import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { resetGraphStore, useGraphStore } from "../graphStore";
import type { GraphEdge, GraphNode } from "../../model/types";
import { connectByProximity, connectNodes, deleteWithBridges, planDeletion, reconnectEdge } from "./canvasActions";

function node(id: string, x: number, y: number): GraphNode {
  return { id, type: "tessivoNode", position: { x, y }, data: { label: id, trigger: null } };
}
const edge = (s: string, t: string): GraphEdge => ({ id: `e-${s}-${t}`, source: s, target: t });

beforeEach(() => {
  resetGraphStore();
  vi.useFakeTimers();
});
afterEach(() => vi.useRealTimers());

describe("deleting on the canvas", () => {
  it("deleting B from A→B→C bridges A to C after the deletion, in one undo step for the deletion", () => {
    useGraphStore.setState({ nodes: [node("A", 0, 0), node("B", 0, 100), node("C", 0, 200)], edges: [edge("A", "B"), edge("B", "C")] });
    const plan = planDeletion(["B"]);
    deleteWithBridges(["B"], plan);
    expect(useGraphStore.getState().edges).toEqual([]);
    vi.runAllTimers();
    const edges = useGraphStore.getState().edges;
    expect(edges).toHaveLength(1);
    expect(edges[0]).toMatchObject({ source: "A", target: "C", sourceHandle: "bottom", targetHandle: "top", style: { stroke: "var(--accent)", strokeWidth: 1 } });
    expect(edges[0].id).toMatch(/^e-bridge-A-C-\d+$/);
    expect(useGraphStore.getState().nodes.map((n) => n.id)).toEqual(["A", "C"]);
    // Undo of the bridge, then of the deletion, brings B back.
    useGraphStore.getState().undo();
    useGraphStore.getState().undo();
    expect(useGraphStore.getState().nodes.map((n) => n.id)).toEqual(["A", "B", "C"]);
  });
});

describe("connecting", () => {
  it("a drawn connection gets a manual id and keeps the handles it reports", () => {
    useGraphStore.setState({ nodes: [node("A", 0, 0), node("B", 200, 0)] });
    connectNodes({ source: "A", target: "B", sourceHandle: "right-source", targetHandle: null });
    connectNodes({ source: "A", target: "A" });
    const [e, ...rest] = useGraphStore.getState().edges;
    expect(rest).toEqual([]);
    expect(e.id).toMatch(/^e-manual-A-B-\d+$/);
    expect(e.sourceHandle).toBe("right-source");
    expect("targetHandle" in e).toBe(false);
  });

  it("reconnecting moves the edge to the end of the list with its new ends; onto itself changes nothing", () => {
    useGraphStore.setState({ nodes: [node("A", 0, 0), node("B", 0, 100), node("C", 0, 200)], edges: [edge("A", "B"), edge("B", "C")] });
    const before = useGraphStore.getState().edges;
    reconnectEdge(before[0], { source: "A", target: "A" });
    expect(useGraphStore.getState().edges).toBe(before);
    reconnectEdge(before[0], { source: "A", target: "C", sourceHandle: "bottom", targetHandle: "top" });
    const after = useGraphStore.getState().edges;
    expect(after.map((e) => `${e.source}>${e.target}`)).toEqual(["B>C", "A>C"]);
    expect(after[1].id).not.toBe("e-A-B");
  });

  it("dropping a node near another joins them once, upper node as source", () => {
    const a = node("A", 0, 0);
    const d = node("D", 0, 100);
    useGraphStore.setState({ nodes: [a, d] });
    connectByProximity(d);
    connectByProximity(d);
    const edges = useGraphStore.getState().edges;
    expect(edges).toHaveLength(1);
    expect(edges[0]).toMatchObject({ source: "A", target: "D" });
    expect(edges[0].id).toMatch(/^e-prox-A-D-/);
  });
});
