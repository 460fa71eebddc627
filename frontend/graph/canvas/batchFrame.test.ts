import { describe, expect, it } from "vitest";
import { batchFrame } from "./batchFrame";
import { type Box } from "./visibleArea";

// The part of a 1280 x 800 canvas beside a 300 px log panel.
const AREA: Box = { x: 300, y: 0, width: 900, height: 700 };
const node = (x: number, y: number): Box => ({ x, y, width: 180, height: 60 });
// Four topics side by side: the first three above and left of the view, the last in it.
const TOPICS = [node(-2400, -900), node(-1600, -900), node(-800, -900), node(400, 200)];
const WIDE = [...TOPICS, node(1200, 200)];
const LAST = [TOPICS[3]];
// Zoom 1, centred on the last topic: the others are off screen.
const VIEW = { x: 300 + 450 - 490, y: 350 - 230, zoom: 1 };
const near = [node(0, 0), node(300, 100)];

describe("what a batch without a live node frames", () => {
  const whole = (boxes: Box[]) => {
    const x = Math.min(...boxes.map((b) => b.x));
    const y = Math.min(...boxes.map((b) => b.y));
    return { x, y, width: Math.max(...boxes.map((b) => b.x + b.width)) - x, height: Math.max(...boxes.map((b) => b.y + b.height)) - y };
  };
  it.each<[string, boolean, Box[], Box[], Box | null]>([
    // A whole board that fits at zoom 0.5 or more is framed whichever the state.
    ["recording, the whole fits readably", false, near.concat(node(900, 0)), [node(900, 0)], whole(near.concat(node(900, 0)))],
    ["over, the whole fits readably", true, near.concat(node(900, 0)), [node(900, 0)], whole(near.concat(node(900, 0)))],
    // Too wide to read whole (zoom about 0.24): while recording only the batch's own nodes.
    ["recording, the whole is too small to read, the batch off screen", false, WIDE, [WIDE[4]], whole([WIDE[4]])],
    ["recording, the whole is too small to read, the batch in view", false, TOPICS, LAST, null],
    // Over, the earlier topics are brought back whatever the batch was.
    ["over, the whole is too small to read, the batch off screen", true, WIDE, [WIDE[4]], whole(WIDE)],
    ["over, the whole is too small to read, the batch in view", true, TOPICS, LAST, whole(TOPICS)],
    ["over, no batch (the end of the meeting)", true, TOPICS, [], whole(TOPICS)],
  ])("%s", (_, meetingOver, all, fresh, want) => {
    expect(batchFrame({ all, fresh, view: VIEW, area: AREA, meetingOver })).toEqual(want);
  });

  it("leaves a board that is wholly in view alone, recording or over", () => {
    for (const meetingOver of [false, true]) expect(batchFrame({ all: near, fresh: near, view: { x: 400, y: 100, zoom: 1 }, area: AREA, meetingOver })).toBeNull();
    expect(batchFrame({ all: [], fresh: [], view: VIEW, area: AREA, meetingOver: true })).toBeNull();
  });
});
