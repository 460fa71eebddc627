// Clusters of similar moons, the planets they become, and suns.
import { jaccardSimilarity } from "./labels";
import { between, type RandomSource } from "./random";
import type { CelestialBody, PendingCluster, SolarSystem } from "../model/celestialTypes";
import { BASE_MASS, BASE_RADIUS, bodiesOf, sunOf, type Universe } from "./universe";

export const CLUSTER_MIN_SIMILARITY = 0.12;

export interface Cluster {
  moonIds: string[];
  avgSimilarity: number;
}

/** Greedy groups of 2 or more moons, each seeded by the first moon not yet taken. */
export function findMoonClusters(u: Universe, systemId: string): Cluster[] {
  const moons = bodiesOf(u, systemId, ["moon"]);
  if (moons.length < 2) return [];
  const taken = new Set<string>();
  const out: Cluster[] = [];
  for (let i = 0; i < moons.length; i++) {
    const a = moons[i];
    if (taken.has(a.id)) continue;
    const group = [a.id];
    let sum = 0;
    for (let j = i + 1; j < moons.length; j++) {
      const b = moons[j];
      if (taken.has(b.id)) continue;
      const s = jaccardSimilarity(a.label, b.label);
      if (s >= CLUSTER_MIN_SIMILARITY) {
        group.push(b.id);
        sum += s;
      }
    }
    if (group.length < 2) continue;
    for (const id of group) taken.add(id);
    out.push({ moonIds: group, avgSimilarity: sum / (group.length - 1) });
  }
  return out;
}

/** True when one of the clusters of the same system already holds every moon of `cluster`. */
export function isCovered(cluster: Cluster, systemId: string, others: readonly PendingCluster[]): boolean {
  return others.some((p) => p.solarSystemId === systemId && cluster.moonIds.every((id) => p.moonIds.includes(id)));
}

const orbitRadius = (random: RandomSource) => between(random, 80, 160);
const planetOrbitSpeed = (random: RandomSource) => between(random, 0.000125, 0.000375);

/**
 * Makes `bodyId` the sun of the system: at its centre, with every planet of the system
 * orbiting it; a former sun becomes a planet. False when the body or system is missing.
 */
export function applySun(u: Universe, bodyId: string, systemId: string, random: RandomSource): boolean {
  const system = u.systems.get(systemId);
  const body = u.bodies.get(bodyId);
  if (!system || !body) return false;
  const old = sunOf(u, system);
  if (old && old.id !== bodyId) {
    u.bodies.set(old.id, {
      ...old,
      type: "planet",
      mass: BASE_MASS.planet,
      radius: BASE_RADIUS.planet,
      orbitAngle: Math.atan2(old.y - system.centerY, old.x - system.centerX),
      orbitRadius: orbitRadius(random),
      orbitSpeed: planetOrbitSpeed(random),
      parentId: bodyId,
    });
  }
  const sun: CelestialBody = {
    ...body,
    type: "sun",
    mass: BASE_MASS.sun,
    radius: BASE_RADIUS.sun,
    x: system.centerX,
    y: system.centerY,
    vx: 0,
    vy: 0,
    orbitAngle: 0,
    orbitSpeed: 0,
    orbitRadius: 0,
    parentId: null,
  };
  u.bodies.set(bodyId, sun);
  u.systems.set(systemId, { ...system, sunId: bodyId });
  for (const p of bodiesOf(u, systemId, ["planet"])) {
    if (p.orbitRadius === 0) {
      u.bodies.set(p.id, {
        ...p,
        parentId: bodyId,
        orbitRadius: orbitRadius(random),
        orbitSpeed: planetOrbitSpeed(random),
        orbitAngle: Math.atan2(p.y - sun.y, p.x - sun.x),
      });
    } else {
      u.bodies.set(p.id, { ...p, parentId: bodyId });
    }
  }
  return true;
}

export interface PlanetSeed {
  id: string;
  label: string;
  now: number;
}

/**
 * Replaces the moons by one planet named `seed.label` at their centroid (or on an orbit
 * round the system's sun); their stardust orbits the planet. Null when the system is gone
 * or no moon is left.
 */
export function absorbMoons(u: Universe, moonIds: readonly string[], system: SolarSystem, seed: PlanetSeed, random: RandomSource): CelestialBody | null {
  const moons = moonIds.map((id) => u.bodies.get(id)).filter((b): b is CelestialBody => !!b && b.type === "moon");
  if (moons.length === 0 || !u.systems.has(system.id)) return null;
  const cx = moons.reduce((s, m) => s + m.x, 0) / moons.length;
  const cy = moons.reduce((s, m) => s + m.y, 0) / moons.length;
  const absorbed = new Set(moons.map((m) => m.id));
  for (const id of absorbed) u.bodies.delete(id);

  const sun = sunOf(u, system);
  let x = cx;
  let y = cy;
  let radius = 0;
  let angle = 0;
  if (sun) {
    radius = orbitRadius(random);
    angle = Math.atan2(cy - sun.y, cx - sun.x);
    x = sun.x + radius * Math.cos(angle);
    y = sun.y + radius * Math.sin(angle);
  }
  const planet: CelestialBody = {
    id: seed.id,
    type: "planet",
    label: seed.label,
    x,
    y,
    vx: 0,
    vy: 0,
    mass: BASE_MASS.planet,
    radius: BASE_RADIUS.planet,
    parentId: sun ? sun.id : null,
    solarSystemId: system.id,
    sourceSegmentId: moons[0].sourceSegmentId,
    createdAt: seed.now,
    lastMentionedAt: seed.now,
    luminosity: 1,
    pinned: false,
    orbitAngle: angle,
    orbitSpeed: planetOrbitSpeed(random),
    orbitRadius: radius,
  };
  for (const b of Array.from(u.bodies.values())) {
    if (b.parentId && absorbed.has(b.parentId)) u.bodies.set(b.id, { ...b, parentId: planet.id });
  }
  u.bodies.set(planet.id, planet);
  return planet;
}
