import { describe, expect, it } from "vitest";
import {
  fitCamera,
  focusCamera,
  followCamera,
  isSunDrop,
  minimapBounds,
  minimapNavigate,
  screenToWorld,
  sunMovePosition,
  wheelZoom,
  worldToMinimap,
  worldToScreen,
  zoomStep,
} from "./camera";
import { body } from "./testing";

const view = { width: 1000, height: 700 };

describe("camera arithmetic", () => {
  it("maps world points to the screen and back", () => {
    const cam = { x: 30, y: -20, zoom: 2 };
    expect(worldToScreen(cam, view, 10, 5)).toEqual({ x: 550, y: 340 });
    expect(screenToWorld(cam, view, 550, 340)).toEqual({ x: 10, y: 5 });
  });

  it("fits the planets, suns and moons into the view less its margin", () => {
    const bodies = [
      body({ id: "a", type: "sun", x: -100, y: 0 }),
      body({ id: "b", type: "moon", x: 300, y: 100 }),
      body({ id: "far", type: "stardust", x: 9000, y: 9000 }),
    ];
    expect(fitCamera(bodies, view)).toEqual({ x: -200, y: -100, zoom: 2 });
    // A single body spans 1 unit each way: the zoom stops at 4.
    expect(fitCamera([body({ id: "a", type: "planet", x: 10, y: 10 })], view)).toEqual({ x: -40, y: -40, zoom: 4 });
    expect(fitCamera([], view)).toEqual({ x: 0, y: 0, zoom: 1 });
    // A view smaller than the margin still fits at the least zoom.
    const tiny = fitCamera([body({ id: "a", type: "moon" }), body({ id: "b", type: "moon", x: 50, y: 50 })], { width: 150, height: 150 });
    expect(tiny.zoom).toBe(0.15);
  });

  it("zooms by 1.2 per wheel step within 0.15 to 4, keeping the offsets", () => {
    let cam = { x: 12, y: 34, zoom: 1 };
    for (let i = 0; i < 5; i++) cam = wheelZoom(cam, 100);
    expect(cam.zoom).toBeCloseTo(0.4019, 3);
    expect(cam).toMatchObject({ x: 12, y: 34 });
    for (let i = 0; i < 10; i++) cam = wheelZoom(cam, 100);
    expect(cam.zoom).toBe(0.15);
    for (let i = 0; i < 30; i++) cam = wheelZoom(cam, -3);
    expect(cam.zoom).toBe(4);
    expect(wheelZoom(cam, 0)).toBe(cam);
    expect(zoomStep({ x: 0, y: 0, zoom: 1 }, "in").zoom).toBeCloseTo(1.2);
  });

  it("centres a double-clicked body at zoom 1.5", () => {
    expect(focusCamera({ x: 100, y: -40 })).toEqual({ x: -150, y: 60, zoom: 1.5 });
  });

  it.each([
    [119, true],
    [120, true],
    [121, false],
  ])("a planet dropped %d units from its system's centre becomes the sun: %s", (d, sun) => {
    const centre = { x: 50, y: -30 };
    expect(isSunDrop({ x: centre.x + d * 0.6, y: centre.y + d * 0.8 }, centre)).toBe(sun);
  });

  it("glides the new sun to the centre in 1.8 s, eased out", () => {
    const move = { systemId: "s", bodyId: "b", from: { x: 100, y: 0 }, to: { x: 0, y: 0 }, startedAt: 1000 };
    expect(sunMovePosition(move, 1000)).toEqual({ point: { x: 100, y: 0 }, done: false });
    expect(sunMovePosition(move, 1900).point.x).toBeCloseTo(12.5);
    expect(sunMovePosition(move, 2800)).toEqual({ point: { x: 0, y: 0 }, done: true });
  });

  it("follows the active sun in 15 % steps towards 85 % of the width unless it is near the centre", () => {
    const cam = { x: 0, y: 0, zoom: 1 };
    expect(followCamera(cam, { x: 200, y: 100 }, view)).toBeNull();
    const next = followCamera(cam, { x: 1000, y: 0 }, view)!;
    expect(next.x).toBeCloseTo(0.15 * (-1000 + 350));
    expect(next).toMatchObject({ y: 0, zoom: 1 });
  });

  it("projects the world into the minimap and navigates to the world point under the pointer", () => {
    const bounds = minimapBounds([{ x: 600, y: -300 }]);
    expect(bounds).toEqual({ minX: -200, minY: -300, spanX: 800, spanY: 500 });
    expect(worldToMinimap(bounds, -200, -300)).toEqual({ x: 20, y: 20 });
    expect(worldToMinimap(bounds, 600, 200)).toEqual({ x: 130, y: 80 });
    expect(minimapNavigate(bounds, 75, 50, 2)).toEqual({ x: -400, y: 100, zoom: 2 });
    expect(minimapBounds([])).toEqual({ minX: -200, minY: -200, spanX: 400, spanY: 400 });
  });
});
