// One step of the simulation: orbits, the moons' pull on each other and to their
// system's centre, and brightness that halves every 90 s without a mention.
import type { CelestialBody } from "../model/celestialTypes";
import { BASE_MASS, MIN_LUMINOSITY, pairKey, type Universe } from "./universe";

export const ATTRACTION_MIN_SIMILARITY = 0.25;
const ATTRACTION = 0.12;
const CENTRE_PULL = 0.0004;
const DAMPING = 0.94;
const MAX_SPEED = 0.8;
export const LUMINOSITY_HALF_LIFE_MS = 90_000;

/** max(0.12, 0.5^(age / 90 s)). */
export function luminosityAt(lastMentionedAt: number, now: number): number {
  const age = Math.max(0, now - lastMentionedAt);
  return Math.max(MIN_LUMINOSITY, Math.pow(0.5, age / LUMINOSITY_HALF_LIFE_MS));
}

function orbit(u: Universe, b: CelestialBody, dt: number): CelestialBody {
  const parent = b.parentId ? u.bodies.get(b.parentId) : undefined;
  if (!parent) return b;
  const orbitAngle = b.orbitAngle + b.orbitSpeed * dt;
  return {
    ...b,
    orbitAngle,
    x: parent.x + b.orbitRadius * Math.cos(orbitAngle),
    y: parent.y + b.orbitRadius * Math.sin(orbitAngle),
  };
}

function drift(u: Universe, moon: CelestialBody, moons: readonly string[], centreX: number, centreY: number, dt: number): CelestialBody {
  let { vx, vy } = moon;
  for (const otherId of moons) {
    if (otherId === moon.id) continue;
    const s = u.similarities.get(pairKey(moon.id, otherId));
    if (s === undefined || s < ATTRACTION_MIN_SIMILARITY) continue;
    const other = u.bodies.get(otherId);
    if (!other) continue;
    const dx = other.x - moon.x;
    const dy = other.y - moon.y;
    const distance = Math.hypot(dx, dy);
    // Two moons in one place have no direction between them: no pull.
    if (distance === 0) continue;
    const d = Math.max(distance, 1);
    const f = ((ATTRACTION * s) / (d * d)) * dt;
    vx += (dx / distance) * f;
    vy += (dy / distance) * f;
  }
  vx += (centreX - moon.x) * CENTRE_PULL * dt;
  vy += (centreY - moon.y) * CENTRE_PULL * dt;
  const damping = Math.pow(DAMPING, dt / 16);
  vx *= damping;
  vy *= damping;
  const speed = Math.hypot(vx, vy);
  if (speed > MAX_SPEED) {
    vx = (vx / speed) * MAX_SPEED;
    vy = (vy / speed) * MAX_SPEED;
  }
  return { ...moon, vx, vy, x: moon.x + vx * dt, y: moon.y + vy * dt };
}

/** Advances every body that is not pinned by `dt` ms; `now` dates the brightness. */
export function stepUniverse(u: Universe, dt: number, now: number): void {
  if (!(dt > 0) || !Number.isFinite(dt)) dt = 0;
  const moonsBySystem = new Map<string, string[]>();
  for (const b of u.bodies.values()) {
    if (b.type !== "moon") continue;
    const list = moonsBySystem.get(b.solarSystemId);
    if (list) list.push(b.id);
    else moonsBySystem.set(b.solarSystemId, [b.id]);
  }
  for (const id of Array.from(u.bodies.keys())) {
    const b = u.bodies.get(id)!;
    if (b.pinned) continue;
    let next = b;
    if (b.type === "stardust" || b.type === "planet") {
      next = orbit(u, b, dt);
    } else if (b.type === "moon") {
      const system = u.systems.get(b.solarSystemId);
      if (!system) continue;
      next = drift(u, b, moonsBySystem.get(b.solarSystemId) ?? [], system.centerX, system.centerY, dt);
    }
    const luminosity = luminosityAt(b.lastMentionedAt, now);
    const mass = next.type === "sun" ? next.mass : BASE_MASS[next.type] * (0.5 + 0.5 * luminosity);
    if (next === b && luminosity === b.luminosity && mass === b.mass) continue;
    u.bodies.set(id, { ...next, luminosity, mass });
  }
}
