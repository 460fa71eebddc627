// Fixtures for the celestial tests: an engine on a fixed clock and seeded randomness.
import { createCelestialEngine, type CelestialEngineDeps } from "./engine";
import { seededRandom } from "./random";
import type { CelestialBody } from "../model/celestialTypes";
import { BASE_MASS, BASE_RADIUS } from "./universe";

export const T0 = 1_700_000_000_000;

export function testEngine(overrides: Partial<CelestialEngineDeps> = {}) {
  const clock = { now: T0 };
  const named: string[][] = [];
  const events = { log: [] as [string, string][], bursts: [] as [number, number][], bumps: 0 };
  const engine = createCelestialEngine({
    now: () => clock.now,
    random: seededRandom(7),
    namePlanet: async (labels) => {
      named.push([...labels]);
      return `惑星${named.length}`;
    },
    onStatement: (text, id) => events.log.push([text, id]),
    onPlanetBorn: (x, y) => events.bursts.push([x, y]),
    onStructureBump: () => events.bumps++,
    ...overrides,
  });
  return { engine, clock, named, events };
}

export function body(patch: Partial<CelestialBody> & Pick<CelestialBody, "id" | "type">): CelestialBody {
  return {
    label: "",
    x: 0,
    y: 0,
    vx: 0,
    vy: 0,
    mass: BASE_MASS[patch.type],
    radius: BASE_RADIUS[patch.type],
    parentId: null,
    solarSystemId: "sys-1",
    sourceSegmentId: "u-1",
    createdAt: T0,
    lastMentionedAt: T0,
    luminosity: 1,
    pinned: false,
    orbitAngle: 0,
    orbitSpeed: 0,
    orbitRadius: 0,
    ...patch,
  };
}
