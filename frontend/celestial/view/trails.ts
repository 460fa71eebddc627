// Orbit trails: the recent positions of every planet and sun, sampled every 200 ms.
import { worldToScreen, type ViewSize } from "../camera";
import type { CelestialBody, CelestialCamera } from "../../model/celestialTypes";

export const TRAIL_SAMPLE_MS = 200;
export const TRAIL_LENGTH = 40;

export interface TrailPoint {
  x: number;
  y: number;
  t: number;
}

export type Trails = Map<string, TrailPoint[]>;

/** Appends each planet's and sun's position; trails of bodies that are gone are dropped. */
export function sampleTrails(trails: Trails, bodies: readonly CelestialBody[], now: number): void {
  const alive = new Set<string>();
  for (const b of bodies) {
    if (b.type !== "planet" && b.type !== "sun") continue;
    alive.add(b.id);
    const trail = trails.get(b.id) ?? [];
    trail.push({ x: b.x, y: b.y, t: now });
    if (trail.length > TRAIL_LENGTH) trail.splice(0, trail.length - TRAIL_LENGTH);
    trails.set(b.id, trail);
  }
  for (const id of Array.from(trails.keys())) if (!alive.has(id)) trails.delete(id);
}

export function drawTrails(ctx: CanvasRenderingContext2D, trails: Trails, camera: CelestialCamera, size: ViewSize, dpr: number): void {
  ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
  ctx.clearRect(0, 0, size.width, size.height);
  ctx.strokeStyle = "rgba(120,160,255,0.15)";
  ctx.lineWidth = 1;
  ctx.lineJoin = "round";
  ctx.lineCap = "round";
  for (const trail of trails.values()) {
    if (trail.length < 2) continue;
    ctx.beginPath();
    trail.forEach((p, i) => {
      const s = worldToScreen(camera, size, p.x, p.y);
      if (i === 0) ctx.moveTo(s.x, s.y);
      else ctx.lineTo(s.x, s.y);
    });
    ctx.stroke();
  }
}
