import { describe, expect, it } from "vitest";
import type { GraphEdge, GraphNode } from "../../model/types";
import { cullToArea, keptArea, meetsArea, viewCell, viewRect, viewWithMargin } from "./viewportCulling";

const node = (i: number, extra: Partial<GraphNode> = {}): GraphNode => ({
  id: `n${i}`,
  type: "tessivoNode",
  position: { x: (i % 100) * 300, y: Math.floor(i / 100) * 120 },
  data: { label: `行${i}`, trigger: null },
  ...extra,
});

describe("viewport culling", () => {
  const nodes = Array.from({ length: 10_000 }, (_, i) => node(i));
  const edges: GraphEdge[] = nodes.slice(1).map((n, i) => ({ id: `e${i}`, source: nodes[i].id, target: n.id }));

  it("keeps the nodes around the view of a 10,000-node board, the edges between them and the selected ones", () => {
    const view = viewRect([0, 0, 1], 1200, 800);
    const far = { ...node(9_999), selected: true };
    const kept = cullToArea([...nodes.slice(0, -1), far], edges, keptArea(view));
    expect(kept.nodes.length).toBeLessThan(200);
    expect(kept.nodes.map((n) => n.id)).toEqual(expect.arrayContaining(["n0", "n104", "n9999"]));
    const ids = new Set(kept.nodes.map((n) => n.id));
    expect(kept.edges.every((e) => ids.has(e.source) && ids.has(e.target))).toBe(true);
    expect(kept.edges.length).toBeGreaterThan(0);
  });

  it.each([
    ["a small pan", [-100, -50, 1], true],
    ["half a view", [-600, 0, 1], false],
    ["a zoom step", [0, 0, 1.25], false],
  ] as const)("recomputes after %s: %s", (_, transform, same) => {
    const at = (t: readonly [number, number, number]) => viewCell(viewRect(t, 1200, 800));
    expect(at(transform) === at([0, 0, 1])).toBe(same);
  });

  it.each([
    ["on screen", { x: 500, y: 300 }, true],
    ["just beside the view, within the margin", { x: 1250, y: 300 }, true],
    ["farther out", { x: 1400, y: 300 }, false],
    ["above the view at zoom 0.5, within the margin in screen pixels", { x: 0, y: -250 }, true],
  ] as const)("counts a node %s as in view", (_, at, inView) => {
    const zoom = at.y < 0 ? 0.5 : 1;
    const area = viewWithMargin([0, 0, zoom], 1200, 800, 100);
    expect(meetsArea(node(0, { measured: { width: 180, height: 60 } }), area, at)).toBe(inView);
  });
});
