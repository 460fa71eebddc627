// Camera arithmetic of the celestial view: world and screen points, zoom steps and
// their limits, fitting, following the active sun, and the minimap's projection.
import { clampZoom, ZOOM_MAX, ZOOM_MIN } from "./stateRecord";
import type { CelestialBody, CelestialCamera } from "../model/celestialTypes";

export { clampZoom, ZOOM_MAX, ZOOM_MIN };

export interface ViewSize {
  width: number;
  height: number;
}

export interface Point {
  x: number;
  y: number;
}

export const ZOOM_STEP = 1.2;
export const FIT_MARGIN = 200;
export const FOCUS_ZOOM = 1.5;
export const SUN_DROP_DISTANCE = 120;
export const SUN_MOVE_MS = 1800;

export function worldToScreen(c: CelestialCamera, size: ViewSize, wx: number, wy: number): Point {
  return { x: wx * c.zoom + size.width / 2 + c.x, y: wy * c.zoom + size.height / 2 + c.y };
}

export function screenToWorld(c: CelestialCamera, size: ViewSize, sx: number, sy: number): Point {
  return { x: (sx - size.width / 2 - c.x) / c.zoom, y: (sy - size.height / 2 - c.y) / c.zoom };
}

/** The camera that puts the world point at the view's centre. */
export function centreOn(wx: number, wy: number, zoom: number): CelestialCamera {
  return { x: -wx * zoom, y: -wy * zoom, zoom };
}

/** One step of 1.2 in or out, kept between 0.15 and 4; the offsets stay, so the origin keeps its place. */
export function zoomStep(c: CelestialCamera, direction: "in" | "out"): CelestialCamera {
  return { ...c, zoom: clampZoom(direction === "in" ? c.zoom * ZOOM_STEP : c.zoom / ZOOM_STEP) };
}

/** The wheel's zoom: up zooms in, down out; no vertical movement changes nothing. */
export function wheelZoom(c: CelestialCamera, deltaY: number): CelestialCamera {
  if (deltaY === 0 || !Number.isFinite(deltaY)) return c;
  return zoomStep(c, deltaY < 0 ? "in" : "out");
}

/** Everything that has a place to look at: planets, suns and moons. */
export function fitCamera(bodies: readonly CelestialBody[], size: ViewSize): CelestialCamera {
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (const b of bodies) {
    if (b.type === "stardust") continue;
    minX = Math.min(minX, b.x);
    maxX = Math.max(maxX, b.x);
    minY = Math.min(minY, b.y);
    maxY = Math.max(maxY, b.y);
  }
  if (minX === Infinity) return { x: 0, y: 0, zoom: 1 };
  const sx = maxX - minX || 1;
  const sy = maxY - minY || 1;
  const zoom = Math.min(Math.max((size.width - FIT_MARGIN) / sx, ZOOM_MIN), Math.max((size.height - FIT_MARGIN) / sy, ZOOM_MIN), ZOOM_MAX);
  return centreOn((minX + maxX) / 2, (minY + maxY) / 2, zoom);
}

/** Double-click: the body at the centre at zoom 1.5. */
export function focusCamera(body: Point): CelestialCamera {
  return centreOn(body.x, body.y, FOCUS_ZOOM);
}

/**
 * A 15 % step towards the sun at 85 % of the width, vertically centred; null while the
 * sun lies within a quarter of the view's width and height from its centre.
 */
export function followCamera(c: CelestialCamera, sun: Point, size: ViewSize): CelestialCamera | null {
  const s = worldToScreen(c, size, sun.x, sun.y);
  if (Math.abs(s.x - size.width / 2) <= size.width * 0.25 && Math.abs(s.y - size.height / 2) <= size.height * 0.25) return null;
  const tx = -sun.x * c.zoom + 0.35 * size.width;
  const ty = -sun.y * c.zoom;
  return { x: c.x + (tx - c.x) * 0.15, y: c.y + (ty - c.y) * 0.15, zoom: c.zoom };
}

/** A planet dropped this close to its system's centre becomes the sun. */
export function isSunDrop(drop: Point, centre: Point): boolean {
  return Math.hypot(drop.x - centre.x, drop.y - centre.y) <= SUN_DROP_DISTANCE;
}

export function easeOutCubic(p: number): number {
  const q = Math.min(1, Math.max(0, p));
  return 1 - Math.pow(1 - q, 3);
}

export interface SunMove {
  systemId: string;
  bodyId: string;
  from: Point;
  to: Point;
  startedAt: number;
}

/** Where the gliding sun is, and whether the glide has ended. */
export function sunMovePosition(m: SunMove, now: number): { point: Point; done: boolean } {
  const p = Math.min(1, Math.max(0, (now - m.startedAt) / SUN_MOVE_MS));
  const e = easeOutCubic(p);
  return { point: { x: m.from.x + (m.to.x - m.from.x) * e, y: m.from.y + (m.to.y - m.from.y) * e }, done: p >= 1 };
}

// The minimap: 150 x 100, the world drawn into 110 x 60 with a 20 px margin.
export const MINIMAP_WIDTH = 150;
export const MINIMAP_HEIGHT = 100;
const MAP_MARGIN = 20;
const MAP_SPAN_X = 110;
const MAP_SPAN_Y = 60;
const MAP_MIN_EXTENT = 200;

export interface WorldBounds {
  minX: number;
  minY: number;
  spanX: number;
  spanY: number;
}

/** All bodies' bounding box, widened to hold (−200, −200) to (200, 200). */
export function minimapBounds(bodies: readonly Point[]): WorldBounds {
  let minX = -MAP_MIN_EXTENT;
  let minY = -MAP_MIN_EXTENT;
  let maxX = MAP_MIN_EXTENT;
  let maxY = MAP_MIN_EXTENT;
  for (const b of bodies) {
    minX = Math.min(minX, b.x);
    maxX = Math.max(maxX, b.x);
    minY = Math.min(minY, b.y);
    maxY = Math.max(maxY, b.y);
  }
  return { minX, minY, spanX: maxX - minX, spanY: maxY - minY };
}

export function worldToMinimap(b: WorldBounds, wx: number, wy: number): Point {
  return { x: MAP_MARGIN + ((wx - b.minX) / b.spanX) * MAP_SPAN_X, y: MAP_MARGIN + ((wy - b.minY) / b.spanY) * MAP_SPAN_Y };
}

export function minimapToWorld(b: WorldBounds, px: number, py: number): Point {
  return { x: b.minX + ((px - MAP_MARGIN) / MAP_SPAN_X) * b.spanX, y: b.minY + ((py - MAP_MARGIN) / MAP_SPAN_Y) * b.spanY };
}

/** The camera that centres the world point under a minimap point, at the current zoom. */
export function minimapNavigate(b: WorldBounds, px: number, py: number, zoom: number): CelestialCamera {
  const w = minimapToWorld(b, px, py);
  return centreOn(w.x, w.y, zoom);
}
