// The celestial engine: statements become moons and stardust in the closest solar
// system; similar moons become planets, the first planet of a system its sun; like
// planets of different systems are joined by wormholes. Pure: the clock, the random
// source and the planet naming are handed in.
import { segmentUtterance, tokenize, isMeaningfulUtterance } from "../text";
import { jaccardSimilarity, shortenMoonLabel } from "./labels";
import { stepUniverse } from "./physics";
import { absorbMoons, applySun, findMoonClusters, isCovered } from "./planets";
import { between, type RandomSource } from "./random";
import { chooseSystem } from "./systems";
import type { CelestialBody, CelestialEventType, CelestialListener, PendingCluster, SolarSystem, Wormhole } from "../model/celestialTypes";
import { BASE_MASS, BASE_RADIUS, bodiesOf, emptyUniverse, pairKey, sunOf } from "./universe";
import { computeWormholes } from "./wormholes";

export const MAX_MOONS_PER_STATEMENT = 4;
export const SYSTEM_KEY_FALLBACK_LENGTH = 20;

export interface CelestialEngineDeps {
  now: () => number;
  random: RandomSource;
  /** A planet name for the moons' labels; expected never to fail. */
  namePlanet: (moonLabels: readonly string[]) => Promise<string>;
  /** A statement was placed in a system (the log). */
  onStatement?: (text: string, systemId: string) => void;
  /** A planet was born at (x, y). */
  onPlanetBorn?: (x: number, y: number) => void;
  /** Bodies were added or changed by a commit or a planet. */
  onStructureBump?: () => void;
}

export interface ClusterRequest {
  moonIds: string[];
  solarSystemId: string;
}

export interface CelestialContents {
  bodies: CelestialBody[];
  solarSystems: SolarSystem[];
  wormholes: Wormhole[];
}

export interface CelestialEngine {
  /** Resolves when the planet forming this statement started is done. */
  handleCelestialCommit(segmentId: string, text: string): Promise<void>;
  processPendingClusters(): Promise<void>;
  formPlanet(cluster: ClusterRequest): Promise<CelestialBody | null>;
  refreshWormholes(): void;
  stepSimulation(dt: number): void;
  setSun(bodyId: string, systemId: string): void;
  pinBody(id: string): void;
  unpinBody(id: string): void;
  moveBody(id: string, x: number, y: number): void;
  getBodies(): CelestialBody[];
  getBody(id: string): CelestialBody | undefined;
  getSystems(): SolarSystem[];
  getSystem(id: string): SolarSystem | undefined;
  getWormholes(): Wormhole[];
  getLastSystemId(): string | null;
  pendingClusters(): readonly PendingCluster[];
  similarityOf(a: string, b: string): number | undefined;
  subscribeCelestialEvents(listener: CelestialListener): () => void;
  /** Every map replaced by the given records (similarities and pending clusters emptied). */
  load(contents: CelestialContents): void;
  contents(): CelestialContents;
}

export function createCelestialEngine(deps: CelestialEngineDeps): CelestialEngine {
  const u = emptyUniverse();
  const listeners = new Set<CelestialListener>();
  let pending: PendingCluster[] = [];
  let inFlight: PendingCluster[] = [];
  let lastSystemId: string | null = null;
  let counter = 0;

  function emit(event: CelestialEventType) {
    for (const l of Array.from(listeners)) {
      try {
        l(event);
      } catch {
        // One broken listener does not stop the others.
      }
    }
  }

  function nextId(prefix: string): string {
    let id: string;
    do id = `${prefix}-${++counter}-${deps.now()}`;
    while (u.bodies.has(id) || u.systems.has(id));
    return id;
  }

  function newSystem(centerX: number, centerY: number): SolarSystem {
    const system: SolarSystem = { id: nextId("sys"), sunId: null, centerX, centerY, createdAt: deps.now() };
    u.systems.set(system.id, system);
    return system;
  }

  function chooseSolarSystem(key: string): SolarSystem {
    if (u.systems.size === 0) return newSystem(0, 0);
    const choice = chooseSystem(u, key);
    if (choice.kind === "existing") return choice.system;
    const system = newSystem(choice.centerX, choice.centerY);
    emit("body_structure_changed");
    return system;
  }

  function addMoon(label: string, system: SolarSystem, segmentId: string, now: number): CelestialBody {
    const angle = between(deps.random, 0, Math.PI * 2);
    const distance = between(deps.random, 60, 100);
    const moon: CelestialBody = {
      id: nextId("moon"),
      type: "moon",
      label,
      x: system.centerX + distance * Math.cos(angle),
      y: system.centerY + distance * Math.sin(angle),
      vx: between(deps.random, -0.2, 0.2),
      vy: between(deps.random, -0.2, 0.2),
      mass: BASE_MASS.moon,
      radius: BASE_RADIUS.moon,
      parentId: null,
      solarSystemId: system.id,
      sourceSegmentId: segmentId,
      createdAt: now,
      lastMentionedAt: now,
      luminosity: 1,
      pinned: false,
      orbitAngle: 0,
      orbitSpeed: 0,
      orbitRadius: 0,
    };
    for (const other of bodiesOf(u, system.id, ["moon"])) {
      u.similarities.set(pairKey(moon.id, other.id), jaccardSimilarity(moon.label, other.label));
    }
    u.bodies.set(moon.id, moon);
    return moon;
  }

  function addStardust(token: string, moon: CelestialBody, segmentId: string, now: number) {
    const angle = between(deps.random, 0, Math.PI * 2);
    const r = between(deps.random, 14, 24);
    const speed = between(deps.random, 0.00084, 0.00156) * (deps.random() < 0.5 ? -1 : 1);
    const dust: CelestialBody = {
      id: nextId("dust"),
      type: "stardust",
      label: token,
      x: moon.x + r * Math.cos(angle),
      y: moon.y + r * Math.sin(angle),
      vx: 0,
      vy: 0,
      mass: BASE_MASS.stardust,
      radius: BASE_RADIUS.stardust,
      parentId: moon.id,
      solarSystemId: moon.solarSystemId,
      sourceSegmentId: segmentId,
      createdAt: now,
      lastMentionedAt: now,
      luminosity: 1,
      pinned: false,
      orbitAngle: angle,
      orbitSpeed: speed,
      orbitRadius: r,
    };
    u.bodies.set(dust.id, dust);
  }

  // Labels and tokens are compared lower-cased, so "API設計" is lit by "api設計".
  function lightMentioned(tokens: readonly string[], now: number) {
    if (tokens.length === 0) return;
    for (const b of Array.from(u.bodies.values())) {
      if (b.type === "stardust") continue;
      const label = b.label.toLowerCase();
      if (tokens.some((t) => label.includes(t))) u.bodies.set(b.id, { ...b, luminosity: 1, lastMentionedAt: now });
    }
  }

  function queueClusters(systemId: string) {
    const now = deps.now();
    for (const c of findMoonClusters(u, systemId)) {
      if (isCovered(c, systemId, pending) || isCovered(c, systemId, inFlight)) continue;
      pending.push({ moonIds: c.moonIds, avgSimilarity: c.avgSimilarity, solarSystemId: systemId, createdAt: now });
    }
  }

  async function formPlanet(cluster: ClusterRequest): Promise<CelestialBody | null> {
    const present = cluster.moonIds.map((id) => u.bodies.get(id)).filter((b): b is CelestialBody => !!b);
    const moons = present.filter((b) => b.type === "moon");
    if (present.length < 2 || moons.length < 2) return null;
    const labels = moons.map((m) => m.label);
    const named = await deps.namePlanet(labels).catch(() => "");
    const name = typeof named === "string" && named.trim() !== "" ? named : labels[0];
    // Moons absorbed while the name was on its way are skipped here.
    const system = u.systems.get(cluster.solarSystemId);
    if (!system) return null;
    const planet = absorbMoons(u, cluster.moonIds, system, { id: nextId("planet"), label: name, now: deps.now() }, deps.random);
    if (!planet) return null;
    const current = u.systems.get(system.id);
    if (current && !sunOf(u, current)) applySun(u, planet.id, system.id, deps.random);
    emit("body_structure_changed");
    return u.bodies.get(planet.id) ?? null;
  }

  async function processPendingClusters(): Promise<void> {
    if (pending.length === 0) return;
    const run = pending;
    pending = [];
    inFlight = inFlight.concat(run);
    const used = new Set<string>();
    try {
      for (const cluster of run) {
        const ids = cluster.moonIds.filter((id) => !used.has(id));
        if (ids.length >= 2) {
          const planet = await formPlanet({ moonIds: ids, solarSystemId: cluster.solarSystemId });
          if (planet) {
            deps.onPlanetBorn?.(planet.x, planet.y);
            for (const id of cluster.moonIds) used.add(id);
            deps.onStructureBump?.();
          }
        }
        inFlight = inFlight.filter((c) => c !== cluster);
      }
    } finally {
      inFlight = inFlight.filter((c) => !run.includes(c));
    }
  }

  function handleCelestialCommit(segmentId: string, text: string): Promise<void> {
    if (!isMeaningfulUtterance(text)) return Promise.resolve();
    const now = deps.now();
    const chunks = segmentUtterance(text);
    const key = chunks[0]?.label || text.slice(0, SYSTEM_KEY_FALLBACK_LENGTH);
    const system = chooseSolarSystem(key);
    lastSystemId = system.id;
    deps.onStatement?.(text, system.id);

    const labels = chunks
      .filter((c) => c.label !== "")
      .slice(0, MAX_MOONS_PER_STATEMENT)
      .map((c) => c.label);
    const moons = (labels.length > 0 ? labels : [text]).map((l) => addMoon(shortenMoonLabel(l), system, segmentId, now));

    const tokens = tokenize(text);
    const per = Math.ceil(tokens.length / moons.length);
    let next = 0;
    for (const moon of moons) {
      for (let i = 0; i < per && next < tokens.length; i++) addStardust(tokens[next++], moon, segmentId, now);
    }
    lightMentioned(tokens, now);

    queueClusters(system.id);
    const run = pending.length > 0 ? processPendingClusters() : Promise.resolve();
    deps.onStructureBump?.();
    return run;
  }

  function refreshWormholes() {
    const next = computeWormholes(u);
    for (const id of Array.from(u.wormholes.keys())) {
      u.wormholes.delete(id);
      emit("wormhole_updated");
    }
    for (const w of next) {
      u.wormholes.set(w.id, w);
      emit("wormhole_updated");
    }
  }

  function patchBody(id: string, patch: Partial<CelestialBody>) {
    const b = u.bodies.get(id);
    if (b) u.bodies.set(id, { ...b, ...patch });
  }

  return {
    handleCelestialCommit,
    processPendingClusters,
    formPlanet,
    refreshWormholes,
    stepSimulation: (dt) => stepUniverse(u, dt, deps.now()),
    setSun(bodyId, systemId) {
      if (applySun(u, bodyId, systemId, deps.random)) emit("body_structure_changed");
    },
    pinBody: (id) => patchBody(id, { pinned: true, vx: 0, vy: 0 }),
    unpinBody: (id) => patchBody(id, { pinned: false }),
    moveBody(id, x, y) {
      if (Number.isFinite(x) && Number.isFinite(y)) patchBody(id, { x, y, vx: 0, vy: 0 });
    },
    getBodies: () => Array.from(u.bodies.values()),
    getBody: (id) => u.bodies.get(id),
    getSystems: () => Array.from(u.systems.values()),
    getSystem: (id) => u.systems.get(id),
    getWormholes: () => Array.from(u.wormholes.values()),
    getLastSystemId: () => (lastSystemId && u.systems.has(lastSystemId) ? lastSystemId : null),
    pendingClusters: () => pending,
    similarityOf: (a, b) => u.similarities.get(pairKey(a, b)),
    subscribeCelestialEvents(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    load(contents) {
      u.bodies.clear();
      u.systems.clear();
      u.wormholes.clear();
      u.similarities.clear();
      pending = [];
      inFlight = [];
      lastSystemId = null;
      for (const b of contents.bodies) u.bodies.set(b.id, b);
      for (const s of contents.solarSystems) u.systems.set(s.id, s);
      for (const w of contents.wormholes) u.wormholes.set(w.id, w);
      emit("reset");
      emit("body_structure_changed");
    },
    contents: () => ({
      bodies: Array.from(u.bodies.values()),
      solarSystems: Array.from(u.systems.values()),
      wormholes: Array.from(u.wormholes.values()),
    }),
  };
}
