// The engine's maps and the small reads every rule of the simulation shares.
import type { CelestialBody, SolarSystem, Wormhole } from "../model/celestialTypes";

export interface Universe {
  bodies: Map<string, CelestialBody>;
  systems: Map<string, SolarSystem>;
  wormholes: Map<string, Wormhole>;
  /** Moon-pair similarities under `pairKey`; not saved. */
  similarities: Map<string, number>;
}

export function emptyUniverse(): Universe {
  return { bodies: new Map(), systems: new Map(), wormholes: new Map(), similarities: new Map() };
}

/** The two ids in ascending order joined by ":". */
export function pairKey(a: string, b: string): string {
  return a < b ? `${a}:${b}` : `${b}:${a}`;
}

export const BASE_MASS = { stardust: 1, moon: 5, planet: 30, sun: 120 } as const;
export const BASE_RADIUS = { stardust: 2.5, moon: 10, planet: 26, sun: 52 } as const;
export const MIN_LUMINOSITY = 0.12;

/** Bodies of one system, in creation order. */
export function bodiesOf(u: Universe, systemId: string, types: readonly CelestialBody["type"][]): CelestialBody[] {
  const out: CelestialBody[] = [];
  for (const b of u.bodies.values()) if (b.solarSystemId === systemId && types.includes(b.type)) out.push(b);
  return out;
}

/** The system's sun when it still is one. */
export function sunOf(u: Universe, system: SolarSystem): CelestialBody | null {
  if (!system.sunId) return null;
  const sun = u.bodies.get(system.sunId);
  return sun && sun.type === "sun" ? sun : null;
}
