import { describe, expect, it } from "vitest";
import { body, T0, testEngine } from "./testing";
import type { CelestialBody } from "../model/celestialTypes";

const MARS_PLAN = "火星探査の計画を来年までに進めたいです";
const MARS_BUDGET = "火星探査の予算はまだ足りていません";
const TRIP = "社員旅行の行き先は沖縄にしましょう";

const ofType = (bodies: CelestialBody[], type: CelestialBody["type"]) => bodies.filter((b) => b.type === type);

function deferred<T>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

describe("statements become moons and stardust in solar systems", () => {
  it("places the first statement in the default system at the origin and an unrelated one in a new system on the spiral", async () => {
    const { engine, events } = testEngine();
    await engine.handleCelestialCommit("u-1", MARS_PLAN);
    const [first] = engine.getSystems();
    expect(first).toMatchObject({ centerX: 0, centerY: 0, sunId: null });
    expect(first.id).toMatch(/^sys-\d+-1700000000000$/);

    const [moon] = ofType(engine.getBodies(), "moon");
    expect(moon).toMatchObject({ label: "火星探査の計画を来…", solarSystemId: first.id, sourceSegmentId: "u-1", mass: 5, radius: 10, luminosity: 1, parentId: null });
    expect(moon.id).toMatch(/^moon-\d+-1700000000000$/);
    const d = Math.hypot(moon.x, moon.y);
    expect(d).toBeGreaterThanOrEqual(60);
    expect(d).toBeLessThan(100);
    expect(Math.abs(moon.vx)).toBeLessThanOrEqual(0.2);
    expect(Math.abs(moon.vy)).toBeLessThanOrEqual(0.2);

    const [dust] = ofType(engine.getBodies(), "stardust");
    expect(dust).toMatchObject({ parentId: moon.id, label: MARS_PLAN, mass: 1, radius: 2.5 });
    expect(dust.orbitRadius).toBeGreaterThanOrEqual(14);
    expect(dust.orbitRadius).toBeLessThan(24);
    expect(Math.abs(dust.orbitSpeed)).toBeGreaterThanOrEqual(0.00084);
    expect(Math.abs(dust.orbitSpeed)).toBeLessThan(0.00156);
    expect(Math.hypot(dust.x - moon.x, dust.y - moon.y)).toBeCloseTo(dust.orbitRadius);

    await engine.handleCelestialCommit("u-2", TRIP);
    const second = engine.getSystems()[1];
    expect(Math.hypot(second.centerX, second.centerY)).toBeCloseTo(280 * Math.SQRT2);
    expect(Math.atan2(second.centerY, second.centerX)).toBeCloseTo(2.399963);
    expect(engine.getLastSystemId()).toBe(second.id);
    expect(events.log).toEqual([
      [MARS_PLAN, first.id],
      [TRIP, second.id],
    ]);
  });

  it("keeps a statement that shares a kanji word in its system, and sends one sharing only hiragana to a new one", async () => {
    const { engine } = testEngine();
    await engine.handleCelestialCommit("u-1", MARS_PLAN);
    await engine.handleCelestialCommit("u-2", "火星探査の人員を増やします");
    expect(engine.getSystems()).toHaveLength(1);
    await engine.handleCelestialCommit("u-3", "までにしたいです、ありがとう");
    expect(engine.getSystems()).toHaveLength(2);
  });

  it("ignores filler, makes at most four moons and shares the words among them", async () => {
    const { engine, events } = testEngine();
    await engine.handleCelestialCommit("u-1", "はい");
    expect(engine.getBodies()).toEqual([]);
    expect(events.log).toEqual([]);

    await engine.handleCelestialCommit("u-2", "予算を確認します。次に日程を決めます。また会場を探します。あと資料を作ります。最後に連絡を回します。");
    const moons = ofType(engine.getBodies(), "moon");
    expect(moons.length).toBeLessThanOrEqual(4);
    expect(moons.length).toBeGreaterThanOrEqual(2);
    const dust = ofType(engine.getBodies(), "stardust");
    const perMoon = moons.map((m) => dust.filter((d) => d.parentId === m.id).length);
    const share = Math.ceil(dust.length / moons.length);
    // Each moon in creation order takes the next share until the words run out.
    for (const n of perMoon) expect(n).toBeLessThanOrEqual(share);
    expect(perMoon[0]).toBe(Math.min(share, dust.length));
    expect(events.bumps).toBe(1);
  });

  it("stores each new moon's similarity to the other moons of its system", async () => {
    const { engine } = testEngine({ namePlanet: () => new Promise(() => {}) });
    await engine.handleCelestialCommit("u-1", MARS_PLAN);
    void engine.handleCelestialCommit("u-2", MARS_BUDGET);
    const [a, b] = ofType(engine.getBodies(), "moon");
    expect(engine.similarityOf(a.id, b.id)).toBeCloseTo(1 / 3);
  });
});

describe("moons merge into planets and suns", () => {
  it("makes two moons sharing a word into a named planet that becomes the sun of a sunless system, with their stardust", async () => {
    const { engine, named, events } = testEngine();
    await engine.handleCelestialCommit("u-1", MARS_PLAN);
    await engine.handleCelestialCommit("u-2", MARS_BUDGET);
    expect(named).toEqual([["火星探査の計画を来…", "火星探査の予算はま…"]]);

    const bodies = engine.getBodies();
    expect(ofType(bodies, "moon")).toEqual([]);
    const [sun] = ofType(bodies, "sun");
    const system = engine.getSystems()[0];
    expect(sun).toMatchObject({ label: "惑星1", x: 0, y: 0, mass: 120, radius: 52, parentId: null, sourceSegmentId: "u-1", orbitRadius: 0 });
    expect(sun.id).toMatch(/^planet-/);
    expect(system.sunId).toBe(sun.id);
    for (const d of ofType(bodies, "stardust")) expect(d.parentId).toBe(sun.id);
    expect(events.bursts).toHaveLength(1);

    engine.stepSimulation(16);
    for (const d of ofType(engine.getBodies(), "stardust")) expect(Math.hypot(d.x, d.y)).toBeCloseTo(d.orbitRadius);
  });

  it("puts a later planet of a system with a sun on an orbit round it, towards the moons' centroid", async () => {
    let centroid = { x: 0, y: 0 };
    const { engine } = testEngine({
      namePlanet: async () => {
        const moons = ofType(engine.getBodies(), "moon");
        centroid = { x: (moons[0].x + moons[1].x) / 2, y: (moons[0].y + moons[1].y) / 2 };
        return "火星探査";
      },
    });
    await engine.handleCelestialCommit("u-1", MARS_PLAN);
    await engine.handleCelestialCommit("u-2", MARS_BUDGET);
    const sun = ofType(engine.getBodies(), "sun")[0];
    await engine.handleCelestialCommit("u-3", "火星探査の人員計画");
    const extra = ofType(engine.getBodies(), "moon");
    // One moon alone forms nothing; a second sharing its words does.
    expect(extra).toHaveLength(1);
    await engine.handleCelestialCommit("u-4", "火星探査の人員募集");
    const [planet] = ofType(engine.getBodies(), "planet");
    expect(planet).toMatchObject({ parentId: sun.id, mass: 30, radius: 26, vx: 0, vy: 0, luminosity: 1 });
    expect(planet.orbitRadius).toBeGreaterThanOrEqual(80);
    expect(planet.orbitRadius).toBeLessThan(160);
    expect(planet.orbitSpeed).toBeGreaterThanOrEqual(0.000125);
    expect(planet.orbitSpeed).toBeLessThan(0.000375);
    expect(Math.hypot(planet.x - sun.x, planet.y - sun.y)).toBeCloseTo(planet.orbitRadius);
    expect(planet.orbitAngle).toBeCloseTo(Math.atan2(centroid.y - sun.y, centroid.x - sun.x));
  });

  it("waits for the name and forms nothing from moons another planet took meanwhile; an empty name falls back to the first label", async () => {
    const names = [deferred<string>(), deferred<string>()];
    let call = 0;
    const { engine } = testEngine({ namePlanet: () => names[call++].promise });
    await engine.handleCelestialCommit("u-1", MARS_PLAN);
    const first = engine.handleCelestialCommit("u-2", MARS_BUDGET);
    // Found again while its name is on the way: not asked twice.
    await engine.handleCelestialCommit("u-3", "今日はありがとう");
    expect(call).toBe(1);
    await engine.processPendingClusters();
    expect(call).toBe(1);

    const moons = ofType(engine.getBodies(), "moon").filter((m) => m.label.startsWith("火星"));
    const second = engine.formPlanet({ moonIds: moons.map((m) => m.id), solarSystemId: moons[0].solarSystemId });
    names[0].resolve("");
    await first;
    expect(ofType(engine.getBodies(), "sun")[0].label).toBe("火星探査の計画を来…");
    names[1].resolve("別の惑星");
    expect(await second).toBeNull();
    expect(engine.getBodies().filter((b) => b.type === "planet" || b.type === "sun")).toHaveLength(1);
  });

  it("makes a dragged planet the sun: the old sun becomes a planet orbiting it and every planet follows", () => {
    const { engine } = testEngine();
    engine.load({
      solarSystems: [{ id: "sys-1", sunId: "sun-a", centerX: 100, centerY: 50, createdAt: T0 }],
      bodies: [
        body({ id: "sun-a", type: "sun", x: 100, y: 50, label: "旧太陽" }),
        body({ id: "p-b", type: "planet", x: 40, y: 50, parentId: "sun-a", orbitRadius: 60, orbitAngle: Math.PI, label: "新太陽" }),
        body({ id: "p-c", type: "planet", x: 300, y: 50, label: "軌道なし" }),
      ],
      wormholes: [],
    });
    const seen: string[] = [];
    engine.subscribeCelestialEvents((e) => seen.push(e));
    engine.setSun("p-b", "sys-1");
    expect(engine.getSystem("sys-1")!.sunId).toBe("p-b");
    expect(engine.getBody("p-b")).toMatchObject({ type: "sun", x: 100, y: 50, mass: 120, radius: 52, parentId: null, orbitRadius: 0 });
    const old = engine.getBody("sun-a")!;
    expect(old).toMatchObject({ type: "planet", parentId: "p-b", mass: 30, radius: 26 });
    expect(old.orbitRadius).toBeGreaterThanOrEqual(80);
    const c = engine.getBody("p-c")!;
    expect(c.parentId).toBe("p-b");
    expect(c.orbitAngle).toBeCloseTo(0);
    expect(c.orbitRadius).toBeGreaterThanOrEqual(80);
    expect(seen).toEqual(["body_structure_changed"]);
  });
});

describe("wormholes", () => {
  const planets = (labels: [string, string][]) =>
    labels.map(([id, label], i) => body({ id, type: "planet", label, solarSystemId: `sys-${(i % 2) + 1}` }));
  const systems = (n: number) => Array.from({ length: n }, (_, i) => ({ id: `sys-${i + 1}`, sunId: null, centerX: 0, centerY: 0, createdAt: T0 }));

  it("joins like-named planets of different systems and replaces the set on every refresh", () => {
    const { engine } = testEngine();
    engine.load({
      solarSystems: systems(2),
      bodies: planets([
        ["a", "予算の計画"],
        ["b", "予算の計画"],
        ["c", "採用の計画"],
        ["d", "沖縄旅行"],
      ]),
      wormholes: [{ id: "wh-old", fromSystemId: "sys-1", toSystemId: "sys-2", fromBodyId: "x", toBodyId: "y", strength: 1 }],
    });
    const seen: string[] = [];
    engine.subscribeCelestialEvents((e) => seen.push(e));
    engine.refreshWormholes();
    expect(engine.getWormholes()).toEqual([
      { id: "wh-a-b", fromSystemId: "sys-1", toSystemId: "sys-2", fromBodyId: "a", toBodyId: "b", strength: 1 },
      { id: "wh-c-b", fromSystemId: "sys-1", toSystemId: "sys-2", fromBodyId: "c", toBodyId: "b", strength: 1 / 3 },
    ]);
    expect(seen).toEqual(["wormhole_updated", "wormhole_updated", "wormhole_updated"]);
  });

  it("removes every wormhole once fewer than two systems are left", () => {
    const { engine } = testEngine();
    engine.load({
      solarSystems: systems(1),
      bodies: planets([["a", "予算"]]),
      wormholes: [{ id: "wh-a-b", fromSystemId: "sys-1", toSystemId: "sys-2", fromBodyId: "a", toBodyId: "b", strength: 1 }],
    });
    engine.refreshWormholes();
    expect(engine.getWormholes()).toEqual([]);
  });
});

describe("brightness and mentions", () => {
  it.each([
    [0, 1],
    [90_000, 0.5],
    [180_000, 0.25],
    [360_000, 0.12],
  ])("a body last mentioned %d ms ago shines at %d, its mass following", (age, luminosity) => {
    const { engine, clock } = testEngine();
    engine.load({
      solarSystems: [{ id: "sys-1", sunId: "s", centerX: 0, centerY: 0, createdAt: T0 }],
      bodies: [body({ id: "m", type: "moon", x: 80 }), body({ id: "s", type: "sun" }), body({ id: "p", type: "planet", pinned: true })],
      wormholes: [],
    });
    clock.now = T0 + age;
    engine.stepSimulation(16);
    expect(engine.getBody("m")!.luminosity).toBeCloseTo(luminosity);
    expect(engine.getBody("m")!.mass).toBeCloseTo(5 * (0.5 + 0.5 * luminosity));
    expect(engine.getBody("s")!.luminosity).toBeCloseTo(luminosity);
    expect(engine.getBody("s")!.mass).toBe(120);
    // Pinned bodies are left as they are.
    expect(engine.getBody("p")!.luminosity).toBe(1);
  });

  it("lights a body again when a statement mentions its word, whatever the case of its label", async () => {
    const { engine, clock } = testEngine();
    engine.load({
      solarSystems: [{ id: "sys-1", sunId: null, centerX: 0, centerY: 0, createdAt: T0 }],
      bodies: [body({ id: "api", type: "planet", label: "API設計", luminosity: 0.2 }), body({ id: "far", type: "planet", label: "採用", luminosity: 0.2 })],
      wormholes: [],
    });
    clock.now = T0 + 500_000;
    await engine.handleCelestialCommit("u-9", "API設計");
    expect(engine.getBody("api")).toMatchObject({ luminosity: 1, lastMentionedAt: T0 + 500_000 });
    expect(engine.getBody("far")!.luminosity).toBe(0.2);
  });
});

describe("the physics step", () => {
  const system = { id: "sys-1", sunId: null, centerX: 0, centerY: 0, createdAt: T0 };

  it("never lets moons in one place produce NaN", async () => {
    const { engine } = testEngine({ namePlanet: () => new Promise(() => {}) });
    engine.load({ solarSystems: [system], bodies: [], wormholes: [] });
    void engine.handleCelestialCommit("u-1", "予算計画");
    void engine.handleCelestialCommit("u-2", "予算計画");
    const [a, b] = ofType(engine.getBodies(), "moon");
    expect(engine.similarityOf(a.id, b.id)).toBe(1);
    engine.moveBody(a.id, 50, 50);
    engine.moveBody(b.id, 50, 50);
    for (let i = 0; i < 20; i++) engine.stepSimulation(33);
    for (const m of engine.getBodies()) for (const v of [m.x, m.y, m.vx, m.vy]) expect(Number.isFinite(v)).toBe(true);
  });

  it("pulls similar moons together and towards the centre, capping their speed", () => {
    const { engine } = testEngine();
    engine.load({
      solarSystems: [{ ...system, centerX: 1000 }],
      bodies: [body({ id: "m", type: "moon", vx: 5 }), body({ id: "lost", type: "moon", solarSystemId: "gone", luminosity: 0.5, lastMentionedAt: 0 })],
      wormholes: [],
    });
    engine.stepSimulation(16);
    const m = engine.getBody("m")!;
    expect(Math.hypot(m.vx, m.vy)).toBeCloseTo(0.8);
    expect(m.x).toBeCloseTo(0.8 * 16);
    // A moon whose system is gone is skipped entirely.
    expect(engine.getBody("lost")).toMatchObject({ x: 0, luminosity: 0.5 });
  });

  it("carries planets and stardust round their parents, leaves parentless planets and pinned bodies", () => {
    const { engine } = testEngine();
    engine.load({
      solarSystems: [system],
      bodies: [
        body({ id: "s", type: "sun", x: 10, y: 10 }),
        body({ id: "p", type: "planet", parentId: "s", orbitRadius: 100, orbitSpeed: 0.001, orbitAngle: 0 }),
        body({ id: "q", type: "planet", x: 5, y: 6, orbitSpeed: 0.001 }),
        body({ id: "held", type: "planet", parentId: "s", orbitRadius: 100, x: 500, y: 500, pinned: true }),
      ],
      wormholes: [],
    });
    engine.stepSimulation(Math.PI * 500);
    expect(engine.getBody("p")!.x).toBeCloseTo(10);
    expect(engine.getBody("p")!.y).toBeCloseTo(110);
    expect(engine.getBody("q")).toMatchObject({ x: 5, y: 6 });
    expect(engine.getBody("held")).toMatchObject({ x: 500, y: 500 });
    expect(engine.getBody("s")).toMatchObject({ x: 10, y: 10 });
  });
});
