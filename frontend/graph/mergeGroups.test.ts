import { describe, expect, it } from "vitest";
import { mergeGroups, type MergeGroup } from "./mergeGroups";
import type { GraphEdge, GraphNode } from "../model/types";

const node = (id: string): GraphNode => ({ id, type: "tessivoNode", position: { x: 0, y: 0 }, data: { label: id, trigger: null, utteranceId: "u" } });
const edge = (source: string, target: string): GraphEdge => ({ id: `e-${source}-${target}`, source, target });

function counter() {
  let k = 0;
  return () => `m${++k}`;
}

/** Merging the groups one at a time, as separate merges would. */
function oneByOne(nodes: GraphNode[], edges: GraphEdge[], groups: MergeGroup[]) {
  const ids = counter();
  let graph = { nodes, edges };
  for (const g of groups) {
    const out = mergeGroups(graph.nodes, graph.edges, [g], ids);
    graph = { nodes: out.nodes, edges: out.edges };
  }
  return graph;
}

describe("mergeGroups", () => {
  it("merges a group into a locked copy of its first member and moves the edges", () => {
    const nodes = ["r", "a", "b", "c"].map(node);
    const edges = [edge("r", "b"), edge("r", "a"), edge("a", "b"), edge("b", "c"), edge("c", "c")];
    const out = mergeGroups(nodes, edges, [{ ids: ["b", "a"], label: "AB" }], counter());
    expect(out.nodes.map((n) => n.id)).toEqual(["r", "c", "m1"]);
    expect(out.nodes[2].data).toEqual({ label: "AB", trigger: null, lockedByUser: true, logId: "merged-m1", provisional: false, analysisStage: "committed" });
    expect(out.edges.map((e) => `${e.id} ${e.source}>${e.target}`)).toEqual(["e-r-b-m r>m1", "e-b-c-m m1>c"]);
    expect(out.mergedIds).toEqual(["m1"]);
  });

  it("leaves the graph alone when no group names two nodes", () => {
    const nodes = ["a", "b"].map(node);
    const out = mergeGroups(nodes, [edge("a", "a")], [{ ids: ["a", "x"], label: "A" }, { ids: ["b"], label: "B" }]);
    expect(out).toEqual({ nodes, edges: [edge("a", "a")], mergedIds: [] });
  });

  it("gives the graph that merging the groups one after another gives", () => {
    let seed = 7;
    const random = (n: number) => Math.floor(((seed = (seed * 1103515245 + 12345) % 2 ** 31) / 2 ** 31) * n);
    for (let round = 0; round < 40; round++) {
      const nodes = Array.from({ length: 24 }, (_, i) => node(`n${i}`));
      const edges = Array.from({ length: 40 }, () => edge(`n${random(24)}`, `n${random(24)}`));
      const order = nodes.map((n) => n.id).sort(() => random(3) - 1);
      const groups: MergeGroup[] = [];
      for (let k = 0; k + 3 <= order.length && groups.length < 5; ) {
        const size = 2 + random(2);
        groups.push({ ids: order.slice(k, k + size), label: `g${groups.length}` });
        k += size + random(2);
      }
      const together = mergeGroups(nodes, edges, groups, counter());
      expect({ nodes: together.nodes, edges: together.edges }).toEqual(oneByOne(nodes, edges, groups));
    }
  });
});
