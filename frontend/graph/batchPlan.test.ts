import { beforeEach, describe, expect, it } from "vitest";
import type { GraphEdge, GraphNode } from "../model/types";
import { planBatch, type BatchPlanContext } from "./batchPlan";
import { resetGraphStore, useGraphStore } from "./graphStore";

const T1 = "topic-1-aaaaa";
// Recent enough that the layout keeps every node in its tree.
const NOW = Date.now();

const node = (id: string, label: string, data: Partial<GraphNode["data"]> = {}): GraphNode => ({
  id,
  type: "tessivoNode",
  position: { x: 0, y: 0 },
  data: { label, trigger: null, updatedAt: NOW, ...data },
});
const live: GraphNode = { ...node("live-node", "いま話している"), data: { label: "いま話している", trigger: null, isLive: true } };
const structure = (source: string, target: string): GraphEdge => ({ id: `e-${source}-${target}`, source, target, data: { kind: "structure" } });

function context(codes: [string, string][] = []): BatchPlanContext {
  let n = 0;
  return { batchId: "batch-1-aaaaa", topic: T1, codeToId: new Map(codes), newId: () => `node-${++n}`, now: NOW };
}

function deepFreeze<T>(value: T): T {
  if (value && typeof value === "object") {
    for (const v of Object.values(value)) deepFreeze(v);
    Object.freeze(value);
  }
  return value;
}

const parentIn = (edges: readonly GraphEdge[], id: string) => edges.find((e) => e.target === id && e.data?.kind === "structure")?.source;

beforeEach(() => resetGraphStore());

describe("the batch plan", () => {
  it("computes every change from the graph it is given and leaves that graph as it was", () => {
    const graph = deepFreeze({
      nodes: [node("a", "リリース日程の確定", { topicId: T1, trigger: "anchor" }), node("b", "テスト工程の短縮", { topicId: T1, vitality: 0.5 }), live],
      edges: [structure("a", "b")],
      logIdToNodeId: {},
    });
    const plan = planBatch(
      graph,
      { nodes: [{ label: "テスト工程の短縮", trigger: null }, { label: "予算の再配分", trigger: "branch", emoji: "💰", position: "1-1-1" }], usedAI: true },
      context([["1", "a"], ["1-1", "b"]]),
    );
    expect(plan.created).toEqual(["node-1"]);
    expect(plan.bursts).toEqual([{ emoji: "💰", nodeId: "node-1" }]);
    const made = plan.graph.nodes.find((n) => n.id === "node-1")!;
    expect(made.data).toMatchObject({ label: "予算の再配分", trigger: "branch", topicId: T1, logId: "batch-1-aaaaa", updatedAt: NOW });
    expect(parentIn(plan.graph.edges, "node-1")).toBe("b");
    expect(plan.graph.nodes.find((n) => n.id === "b")!.data.vitality).toBeCloseTo(0.7);
    expect(plan.graph.logIdToNodeId).toEqual({ "batch-1-aaaaa": "node-1" });
    // The live node stays last, and the same inputs give the same plan.
    expect(plan.graph.nodes.at(-1)!.id).toBe("live-node");
    expect(planBatch(graph, { nodes: [{ label: "テスト工程の短縮", trigger: null }, { label: "予算の再配分", trigger: "branch", emoji: "💰", position: "1-1-1" }], usedAI: true }, context([["1", "a"], ["1-1", "b"]]))).toEqual(plan);
  });

  it("changes nothing for labels that say nothing, and nothing to lay out for an empty reply", () => {
    const graph = { nodes: [node("a", "リリース日程の確定")], edges: [], logIdToNodeId: {} };
    expect(planBatch(graph, { nodes: [], usedAI: true }, context()).graph).toBe(graph);
    expect(planBatch(graph, { nodes: [{ label: "  ", trigger: null }], usedAI: true }, context()).created).toEqual([]);
  });

  it("lands in the store as one update and one undo step", () => {
    useGraphStore.setState({ nodes: [node("a", "リリース日程の確定", { topicId: T1, trigger: "anchor" })] });
    const plan = planBatch(
      useGraphStore.getState(),
      { nodes: [{ label: "予算の再配分", trigger: "branch" }, { label: "採用計画の前倒し", trigger: "contrast" }, { label: "外部委託の検討", trigger: null }], usedAI: true },
      context(),
    );
    let updates = 0;
    const stop = useGraphStore.subscribe((s, before) => {
      if (s.nodes !== before.nodes) updates++;
    });
    useGraphStore.getState().applyBatchPlan(plan);
    stop();
    expect(updates).toBe(1);
    expect(useGraphStore.getState().nodes.map((n) => n.data.label)).toEqual(["リリース日程の確定", "予算の再配分", "採用計画の前倒し", "外部委託の検討"]);
    expect(useGraphStore.getState().undoStack).toHaveLength(1);
    expect(useGraphStore.getState().undoStack[0].nodes.map((n) => n.id)).toEqual(["a"]);
  });
});
