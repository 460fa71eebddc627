import { describe, expect, it } from "vitest";
import { exportFrame, exportPixelRatio } from "./exportPng";

describe("the PNG export's frame", () => {
  it("puts the graph's bounds inside the image with room for frames, wherever the graph lies", () => {
    expect(exportFrame({ x: -300, y: 40, width: 600.5, height: 200 })).toEqual({ width: 745, height: 344, transform: "translate(372px, 32px) scale(1)" });
  });

  it.each([
    [800, 600, 2],
    [1500, 16_000, 16_384 / 16_000],
    [8000, 8000, Math.sqrt(96_000_000 / 64_000_000)],
  ])("draws %i x %i px at pixel ratio %f", (w, h, ratio) => {
    expect(exportPixelRatio(w, h)).toBeCloseTo(ratio, 6);
  });
});
