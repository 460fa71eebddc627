import { describe, expect, it } from "vitest";
import type { GraphEdge, GraphNode } from "../../model/types";
import type { DisplayGraph } from "./canvasRules";
import { PREVIEW_ID, drawnEdges, drawnNodes } from "./drawnGraph";
import { boundsOf } from "./viewportFit";

function node(id: string, data: Partial<GraphNode["data"]> = {}): GraphNode {
  return { id, type: "tessivoNode", position: { x: 0, y: 0 }, data: { label: id, trigger: null, ...data } };
}
const edges: GraphEdge[] = [
  { id: "ab", source: "a", target: "b" },
  { id: "bc", source: "b", target: "c" },
];
const display: DisplayGraph = {
  nodes: [node("a", { utteranceId: "u1" }), node("b", { logId: "u1" }), node("c", { utteranceId: "u2" })],
  supernodes: [{ id: "super-t", position: { x: 5, y: 6 }, data: { topicId: "t" } as never }],
  edges,
  hiddenTo: new Map(),
};

describe("drawnNodes", () => {
  it("marks the active entry's nodes and places a held supernode where the user left it", () => {
    const out = drawnNodes(display, "u1", { "super-t": { x: 50, y: 60, selected: true } });
    expect(out.map((n) => [n.id, !!n.data.isActive])).toEqual([["a", true], ["b", true], ["c", false], ["super-t", false]]);
    expect(out[3]).toMatchObject({ position: { x: 50, y: 60 }, selected: true, width: 280, height: 160 });
    expect(drawnNodes(display, null, {})[3].position).toEqual({ x: 5, y: 6 });
  });
});

describe("drawnEdges", () => {
  it.each<[string, string | null, boolean, string[], string[]]>([
    ["nothing extra", null, false, ["ab", "bc"], []],
    ["hover marks the hovered node's edges", "c", false, ["ab", "bc"], ["bc"]],
    ["a proximity preview is drawn last", null, true, ["ab", "bc", PREVIEW_ID], []],
  ])("%s", (_, hovered, withPreview, ids, hoveredIds) => {
    const preview = withPreview ? { source: "a", target: "c", sourceHandle: "bottom" as const, targetHandle: "top" as const } : null;
    const out = drawnEdges(edges, hovered, preview);
    expect(out.map((e) => e.id)).toEqual(ids);
    expect(out.filter((e) => (e.data as { hovered?: boolean } | undefined)?.hovered).map((e) => e.id)).toEqual(hoveredIds);
  });
});

describe("boundsOf", () => {
  it("spans every item and is never thinner than one unit", () => {
    expect(boundsOf([{ position: { x: -10, y: 5 }, w: 20, h: 10 }, { position: { x: 30, y: -5 }, w: 10, h: 10 }])).toEqual({ x: -10, y: -5, width: 50, height: 20 });
    expect(boundsOf([{ position: { x: 3, y: 4 }, w: 0, h: 0 }])).toEqual({ x: 3, y: 4, width: 1, height: 1 });
  });
});
