import { describe, expect, it } from "vitest";
import { centredViewport, fitViewport, showsAll, showsAny, uncoveredBox, type Box } from "./visibleArea";

const CANVAS: Box = { x: 0, y: 0, width: 960, height: 700 };
const MINIMAP: Box = { x: 764, y: 16, width: 180, height: 130 };
const TOOLBAR: Box = { x: 330, y: 626, width: 300, height: 48 };
const ZOOM: Box = { x: 904, y: 560, width: 40, height: 112 };

describe("the uncovered part of the canvas", () => {
  it.each<[string, Box[], Box]>([
    ["nothing over it", [], CANVAS],
    ["a cover outside it", [{ x: 2000, y: 0, width: 50, height: 50 }], CANVAS],
    // The minimap costs less as a right strip (204 x 700) than as a top band (960 x 154).
    ["the minimap", [MINIMAP], { x: 0, y: 0, width: 756, height: 700 }],
    ["the bottom toolbar", [TOOLBAR], { x: 0, y: 0, width: 960, height: 618 }],
    ["minimap, toolbar and zoom pill", [MINIMAP, TOOLBAR, ZOOM], { x: 0, y: 0, width: 756, height: 618 }],
    ["a pill at the top left", [{ x: 12, y: 12, width: 70, height: 28 }], { x: 0, y: 48, width: 960, height: 652 }],
  ])("with %s", (_, covers, want) => {
    expect(uncoveredBox(CANVAS, covers)).toEqual(want);
  });

  it("keeps a small canvas whole rather than cut it below a usable size", () => {
    const small = { x: 0, y: 0, width: 200, height: 180 };
    expect(uncoveredBox(small, [{ x: 40, y: 40, width: 120, height: 100 }])).toEqual(small);
  });
});

describe("viewports in the uncovered part", () => {
  const area: Box = { x: 300, y: 40, width: 600, height: 400 };

  it("fits bounds with the padding as a share of them, centred in the area, within the zoom limits", () => {
    const v = fitViewport({ x: -100, y: 0, width: 200, height: 100 }, area, 0.25, 0.1, 10);
    // 600 / 250 = 2.4 across, 400 / 125 = 3.2 down: the narrower wins.
    expect(v).toEqual({ zoom: 2.4, x: 600, y: 240 - 50 * 2.4 });
    expect(showsAll([{ x: -100, y: 0, width: 200, height: 100 }], v, area)).toBe(true);
    expect(fitViewport({ x: 0, y: 0, width: 20000, height: 100 }, area, 0.24, 0.12, 1).zoom).toBe(0.12);
    expect(fitViewport({ x: 0, y: 0, width: 10, height: 10 }, area, 0.6, 0.6, 1).zoom).toBe(1);
    // Taller than the area at the smallest zoom: its top shows, centred across.
    expect(fitViewport({ x: -100, y: 50, width: 200, height: 10000 }, area, 0.24, 0.12, 1)).toEqual({ x: 600, y: 40 + 12 - 50 * 0.12, zoom: 0.12 });
  });

  it("centres a point and tells which boxes it shows", () => {
    const v = centredViewport({ x: 10, y: 20 }, area, 2);
    expect(v).toEqual({ x: 580, y: 200, zoom: 2 });
    const at = (x: number, y: number) => ({ x, y, width: 40, height: 20 });
    expect(showsAll([at(0, 0)], v, area)).toBe(true);
    // Left of the area: under the sidebar's side of the canvas.
    expect(showsAny([at(-200, 0)], v, area)).toBe(false);
    expect(showsAny([at(-200, 0), at(0, 0)], v, area)).toBe(true);
    expect(showsAll([at(-200, 0), at(0, 0)], v, area)).toBe(false);
  });
});
