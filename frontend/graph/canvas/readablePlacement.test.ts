import { describe, expect, it } from "vitest";
import type { GraphNode, TopicRecord } from "../../model/types";
import { displayGraph } from "./canvasRules";
import { placementBoxes } from "./placementBoxes";
import { READABLE_ZOOM, readablePlacement } from "./readablePlacement";
import { showsAll, type Box } from "./visibleArea";

// The part of a 1280 x 800 canvas beside a 300 px log panel.
const AREA: Box = { x: 300, y: 0, width: 900, height: 700 };
const box = (x: number, y: number, width = 180, height = 60): Box => ({ x, y, width, height });
// Four topics stacked as the layout stacks them, 400 px apart: too tall to read whole.
const TOPICS = [0, 1, 2, 3].map((i) => [box(-90, i * 400), box(-200, i * 400 + 120), box(20, i * 400 + 120)]);
const ALL = TOPICS.flat();

describe("readable placement", () => {
  it("fits the whole board when that reads", () => {
    const small = TOPICS[0];
    const p = readablePlacement({ all: small, focus: small.slice(2), area: AREA, maxZoom: 1 })!;
    expect(p.framed).toEqual(small);
    expect(p.viewport.zoom).toBe(1);
    expect(showsAll(small, p.viewport, AREA)).toBe(true);
  });

  it.each<[string, Box[], Box | null, Box[]]>([
    ["the latest topic when the whole would be too small", TOPICS[3], null, TOPICS[3]],
    ["the newest node while recording when the topic is too large", [...ALL], box(20, 1320), [box(20, 1320)]],
  ])("frames %s, at a readable zoom", (_, focus, newest, shown) => {
    const p = readablePlacement({ all: ALL, focus, newest, area: AREA, maxZoom: 2.5 })!;
    expect(p.viewport.zoom).toBeGreaterThanOrEqual(READABLE_ZOOM);
    expect(p.viewport.zoom).toBeLessThanOrEqual(1);
    expect(showsAll(shown, p.viewport, AREA)).toBe(true);
  });

  it("shows a board too large to read whole from its start when nothing is current", () => {
    const p = readablePlacement({ all: ALL, focus: [], area: AREA, maxZoom: 2.5 })!;
    expect(p.viewport.zoom).toBe(READABLE_ZOOM);
    expect(showsAll(TOPICS[0], p.viewport, AREA)).toBe(true);
    expect(readablePlacement({ all: [], focus: [], area: AREA, maxZoom: 1 })).toBeNull();
  });

  it("takes the last topic that has something drawn, its supernode when collapsed, and the live node", () => {
    const n = (id: string, topicId: string | undefined, y: number, data: Partial<GraphNode["data"]> = {}): GraphNode => ({
      id,
      type: "tessivoNode",
      position: { x: 0, y },
      measured: { width: 200, height: 50 },
      data: { label: id, trigger: null, topicId, ...data },
    });
    const topics: TopicRecord[] = [
      { id: "t1", label: "予算", createdAt: 1 },
      { id: "t2", label: "採用", createdAt: 2, collapsed: true },
      { id: "t3", label: "新しい話題", createdAt: 3 },
    ];
    const nodes = [n("a", "t1", 0), n("b", "t2", 300), n("c", "t2", 400)];
    const collapsed = placementBoxes(displayGraph(nodes, [], topics), topics);
    expect(collapsed.focus).toEqual([{ x: -130, y: 310, width: 280, height: 160 }]);
    const live = n("live-node", "t3", 700, { isLive: true });
    const recording = placementBoxes(displayGraph([...nodes, live], [], topics), topics);
    expect(recording.focus).toEqual([{ x: -130, y: 310, width: 280, height: 160 }, { x: 0, y: 700, width: 180, height: 60 }]);
    expect(recording.newest).toEqual({ x: 0, y: 700, width: 180, height: 60 });
  });
});
