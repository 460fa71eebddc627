// The sky's canvas: stars, moon rings, planet orbits, stardust and moons, drawn in
// world space under the camera.
import type { ViewSize } from "../camera";
import type { RandomSource } from "../random";
import type { CelestialBody, CelestialCamera } from "../../model/celestialTypes";

export interface Star {
  x: number;
  y: number;
  radius: number;
  alpha: number;
  /** "r,g,b" */
  colour: string;
}

const STAR_COUNT = 180;
const STAR_EXTENT = 2500;
const TINTS = ["220,235,255", "255,230,210", "230,210,255"];
export const MOON_LABEL_MIN_ZOOM = 0.55;

export function makeStars(random: RandomSource, count = STAR_COUNT): Star[] {
  const stars: Star[] = [];
  for (let i = 0; i < count; i++) {
    const x = -STAR_EXTENT + random() * 2 * STAR_EXTENT;
    const y = -STAR_EXTENT + random() * 2 * STAR_EXTENT;
    let radius: number;
    if (random() < 0.15) radius = 1 + 1.8 * random();
    else if (random() < 0.5) radius = 0.2 + 0.8 * random();
    else radius = 0.4 + 1.2 * random();
    const alpha = 0.1 + 0.55 * random();
    const colour = random() < 8 / 11 ? "255,255,255" : TINTS[Math.min(TINTS.length - 1, Math.floor(random() * TINTS.length))];
    stars.push({ x, y, radius, alpha, colour });
  }
  return stars;
}

/** Made once per page load. */
export const STARS: readonly Star[] = makeStars(Math.random);

function disc(ctx: CanvasRenderingContext2D, x: number, y: number, r: number, fill: string | CanvasGradient) {
  ctx.beginPath();
  ctx.arc(x, y, r, 0, Math.PI * 2);
  ctx.fillStyle = fill;
  ctx.fill();
}

function drawMoon(ctx: CanvasRenderingContext2D, m: CelestialBody, zoom: number) {
  const l = m.luminosity;
  const glow = ctx.createRadialGradient(m.x, m.y, m.radius * 0.5, m.x, m.y, m.radius * 3);
  glow.addColorStop(0, `rgba(180,230,255,${0.28 * l})`);
  glow.addColorStop(1, "rgba(180,230,255,0)");
  disc(ctx, m.x, m.y, m.radius * 3, glow);
  const shade = ctx.createRadialGradient(m.x - m.radius * 0.35, m.y - m.radius * 0.35, m.radius * 0.1, m.x, m.y, m.radius);
  shade.addColorStop(0, `rgba(220,245,255,${0.95 * l})`);
  shade.addColorStop(1, `rgba(140,210,245,${0.85 * l})`);
  disc(ctx, m.x, m.y, m.radius, shade);
  if (zoom >= MOON_LABEL_MIN_ZOOM && m.label) {
    ctx.fillStyle = `rgba(200,225,255,${0.85 * l})`;
    ctx.font = `500 ${Math.max(7, 9 / zoom)}px system-ui, "Noto Sans CJK JP", sans-serif`;
    ctx.textAlign = "center";
    ctx.textBaseline = "top";
    ctx.fillText(m.label, m.x, m.y + m.radius + 10);
  }
}

/** Redraws the whole sky for this frame. */
export function drawStarfield(
  ctx: CanvasRenderingContext2D,
  size: ViewSize,
  dpr: number,
  camera: CelestialCamera,
  bodies: readonly CelestialBody[],
  bodyOf: (id: string) => CelestialBody | undefined,
) {
  ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
  ctx.clearRect(0, 0, size.width, size.height);
  ctx.translate(size.width / 2 + camera.x, size.height / 2 + camera.y);
  ctx.scale(camera.zoom, camera.zoom);

  for (const s of STARS) {
    if (s.radius > 1.2) disc(ctx, s.x, s.y, s.radius * 2.5, `rgba(${s.colour},${s.alpha * 0.12})`);
    disc(ctx, s.x, s.y, s.radius, `rgba(${s.colour},${s.alpha})`);
  }

  const px = 1 / camera.zoom;
  for (const b of bodies) {
    if (b.type === "moon") {
      ctx.beginPath();
      ctx.arc(b.x, b.y, b.radius + 6, 0, Math.PI * 2);
      ctx.strokeStyle = `rgba(180,200,255,${0.12 * b.luminosity})`;
      ctx.lineWidth = Math.max(0.5, 0.5 * px);
      ctx.stroke();
    } else if (b.type === "planet" && b.parentId && b.orbitRadius > 0) {
      const parent = bodyOf(b.parentId);
      if (!parent) continue;
      ctx.beginPath();
      ctx.arc(parent.x, parent.y, b.orbitRadius, 0, Math.PI * 2);
      ctx.strokeStyle = `rgba(100,140,220,${0.08 * b.luminosity})`;
      ctx.lineWidth = Math.max(0.4, 0.4 * px);
      ctx.stroke();
    }
  }
  for (const b of bodies) {
    if (b.type !== "stardust") continue;
    const a = 0.9 * b.luminosity;
    disc(ctx, b.x, b.y, b.radius * 2.5, `rgba(220,235,255,${a * 0.18})`);
    disc(ctx, b.x, b.y, b.radius, `rgba(220,235,255,${a})`);
  }
  for (const b of bodies) if (b.type === "moon") drawMoon(ctx, b, camera.zoom);
}
