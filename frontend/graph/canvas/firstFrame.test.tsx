import { ReactFlowProvider } from "@xyflow/react";
import { render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { GraphNode, GraphNodeData } from "../../model/types";
import { FIRST_BOARD_LAYER, drawGraph, nodeElement, takeOverFirstBoard } from "./firstFrame";
import { GraphNodeView } from "./views/GraphNodeView";

afterEach(() => {
  vi.restoreAllMocks();
  document.body.replaceChildren();
  document.documentElement.className = "";
  document.documentElement.removeAttribute("style");
});

const node = (data: Partial<GraphNodeData>, extra: Partial<GraphNode> = {}): GraphNode => ({
  id: "n1",
  type: "tessivoNode",
  position: { x: 40, y: -12 },
  data: { label: "予算の見直し", trigger: null, ...data },
  ...extra,
});

/** The node view's element as the canvas shows it at rest, without its (hidden) handles. */
function viewMarkup(n: GraphNode): string {
  const width = typeof n.width === "number" ? n.width : undefined;
  const height = typeof n.height === "number" ? n.height : undefined;
  const { container, unmount } = render(
    <ReactFlowProvider>
      <GraphNodeView id={n.id} data={n.data} selected={false} width={width} height={height} />
    </ReactFlowProvider>,
  );
  const wrap = container.querySelector(".tvo-node-wrap")!;
  for (const h of wrap.querySelectorAll(".react-flow__handle, .tvo-burst")) h.remove();
  const html = wrap.outerHTML;
  unmount();
  return html;
}

describe("a node drawn before the canvas loads", () => {
  it.each<[string, GraphNode]>([
    ["plain", node({})],
    ["an anchor (large, through a middle scale)", node({ trigger: "anchor" })],
    ["with an emoji and a colour picked", node({ trigger: "branch", emoji: "🌿", customAccent: "contrast" })],
    ["without a colour", node({ trigger: "summary", customAccent: null })],
    ["locked, fading", node({ lockedByUser: true, vitality: 0.3 })],
    ["a draft", node({ provisional: true, analysisStage: "live" })],
    ["knowledge with its source", node({ kind: "knowledge", sourceUrl: "https://example.com/a", thumbnailUrl: "https://example.com/t.png" })],
    ["in each analysis stage", node({ analysisStage: "linked" as never, tone: "positive" })],
    ["grown", node({ analysisStage: "grown" as never })],
    ["split from another", node({ analysisStage: "split" as never, splitFromNodeId: "n0" })],
    ["sized by the user", node({}, { width: 260, height: 90 })],
  ])("looks as the node view draws it: %s", (_, n) => {
    const drawn = nodeElement(n);
    expect(drawn.dataset.id).toBe("n1");
    expect(drawn.style.transform).toBe("translate(40px, -12px)");
    expect(drawn.querySelector(".tvo-node-wrap")!.outerHTML).toBe(viewMarkup(n));
  });

  it("draws each edge from its source's handle to its target's, hidden until the next frame", async () => {
    const nodesEl = document.createElement("div");
    const edgesEl = document.createElement("div");
    document.body.append(nodesEl, edgesEl);
    const sized = (id: string, x: number, y: number): GraphNode => ({ ...node({}), id, position: { x, y }, measured: { width: 100, height: 40 } });
    drawGraph(nodesEl, edgesEl, [sized("a", 0, 0), sized("b", 300, 200), sized("c", 0, 400)], [
      { id: "e1", source: "a", target: "b", sourceHandle: "bottom", targetHandle: "top", type: "elegant" },
      { id: "e2", source: "a", target: "c", sourceHandle: "right-source", targetHandle: "left-target", type: "elegant", data: { kind: "sticky" } },
      { id: "e3", source: "a", target: "gone", type: "elegant" },
    ]);
    expect(nodesEl.querySelectorAll(".react-flow__node")).toHaveLength(3);
    const curves = [...edgesEl.querySelectorAll<SVGPathElement>("path.tvo-tentacle-edge")];
    // Handles sit 5 px outside the node's sides (a 10 px box centred on each).
    expect(curves.map((c) => c.getAttribute("d"))).toEqual(["M 50,45 C 50,120 350,120 350,195", "M 105,20 C 160,20 -60,420 -5,420"]);
    expect(curves[1].getAttribute("stroke-dasharray")).toBe("1 5");
    expect(curves.map((c) => c.style.opacity)).toEqual(["0", "0"]);
    await new Promise((r) => requestAnimationFrame(r));
    expect(curves.map((c) => c.style.opacity)).toEqual(["0.82", "0.42"]);
  });
});

describe("the canvas taking over", () => {
  function layer(board: string, drawnAt: number) {
    const el = document.createElement("div");
    el.id = FIRST_BOARD_LAYER;
    el.dataset.board = board;
    el.dataset.drawnAt = String(drawnAt);
    document.body.append(el);
  }

  it("of the drawn board takes it away and lets the entrance go on where it had come to", () => {
    vi.spyOn(performance, "now").mockReturnValue(10_000);
    layer("b1", 9_800);
    takeOverFirstBoard("b1");
    expect(document.getElementById(FIRST_BOARD_LAYER)).toBeNull();
    expect(document.documentElement.classList.contains("tvo-handover")).toBe(true);
    const delay = parseInt(document.documentElement.style.getPropertyValue("--tvo-handover-delay"), 10);
    expect(delay).toBeLessThanOrEqual(-200);
    expect(delay).toBeGreaterThan(-1000);
  });

  it("of another board only takes the drawn one away", () => {
    layer("b1", 0);
    takeOverFirstBoard("b2");
    expect(document.getElementById(FIRST_BOARD_LAYER)).toBeNull();
    expect(document.documentElement.classList.contains("tvo-handover")).toBe(false);
  });
});
