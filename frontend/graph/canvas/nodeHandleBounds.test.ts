import { describe, expect, it } from "vitest";
import type { Node } from "@xyflow/react";
import { handleBounds, withHandleBounds } from "./nodeHandleBounds";

describe("handleBounds", () => {
  it("centres each handle on its side, drawn at the frame's scale about its centre", () => {
    const at = (w: number, h: number, scale?: number) => Object.fromEntries(handleBounds(w, h, scale).map((b) => [b.id, [b.x, b.y].map((v) => Math.round(v * 1e6) / 1e6)]));
    expect(at(100, 40)).toEqual({ top: [45, -5], bottom: [45, 35], "left-target": [-5, 15], "left-source": [-5, 15], "right-target": [95, 15], "right-source": [95, 15] });
    expect(at(100, 40, 0.9)).toMatchObject({ top: [45.5, -2.5], bottom: [45.5, 33.5], "left-target": [0.5, 15.5], "right-source": [90.5, 15.5] });
    expect(handleBounds(100, 40).map((b) => [b.type, b.width, b.height])).toEqual(
      ["target", "source", "target", "source", "target", "source"].map((t) => [t, 10, 10]),
    );
  });
});

describe("withHandleBounds", () => {
  const node = (data: Record<string, unknown>, measured?: { width: number; height: number }): Node => ({
    id: "a",
    type: "tessivoNode",
    position: { x: 0, y: 0 },
    data: { label: "a", trigger: null, ...data },
    measured,
  });

  it("gives a measured graph node its handles, the same object each time", () => {
    const n = node({}, { width: 100, height: 40 });
    const out = withHandleBounds(n);
    expect(out.handles).toHaveLength(6);
    expect(withHandleBounds(n)).toBe(out);
    // A faded node ends its entrance smaller, and so do its handles.
    expect(withHandleBounds(node({ vitality: 0.25 }, { width: 100, height: 40 })).handles?.[0].y).toBeCloseTo(20 - 25 * 0.96);
  });

  it.each<[string, Node]>([
    ["not measured yet", node({})],
    ["a sticky note", node({ isSticker: true }, { width: 100, height: 40 })],
    ["an image", node({ imageData: "data:image/png;base64," }, { width: 100, height: 40 })],
    ["the live node", node({ isLive: true }, { width: 100, height: 40 })],
  ])("leaves %s as it is", (_, n) => {
    expect(withHandleBounds(n)).toBe(n);
  });
});
