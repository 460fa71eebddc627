import { describe, expect, it } from "vitest";
import { emptySnapshot } from "../model/boards";
import { readBoardFile, writeBoardFile } from "../vault/boardFile";
import { createCelestialStore, LOG_ENTRIES_KEPT } from "./store";
import { T0, testEngine } from "./testing";

function rig(namePlanet: (labels: readonly string[]) => Promise<string> = async () => "火星探査") {
  const t = testEngine({ onStatement: (text, id) => store.getState().addLogEntry(text, id), namePlanet });
  const store = createCelestialStore(t.engine, () => t.clock.now);
  return { ...t, store };
}

async function grow(engine: ReturnType<typeof testEngine>["engine"]) {
  await engine.handleCelestialCommit("u-1", "火星探査の計画を来年までに進めたいです");
  await engine.handleCelestialCommit("u-2", "火星探査の予算はまだ足りていません");
  await engine.handleCelestialCommit("u-3", "社員旅行の行き先は沖縄にしましょう");
  await engine.handleCelestialCommit("u-4", "火星探査の人員計画");
  engine.refreshWormholes();
  for (let i = 0; i < 10; i++) engine.stepSimulation(16);
}

describe("the celestial board's snapshot", () => {
  it("survives the board file: bodies, systems, wormholes and camera come back as they were", async () => {
    const a = rig();
    await grow(a.engine);
    a.store.getState().setCamera({ x: -40, y: 25, zoom: 1.7 });
    const saved = a.store.getState().getSnapshotWithCamera();
    expect(saved.bodies.map((b) => b.type).sort()).toEqual(["moon", "moon", "stardust", "stardust", "stardust", "stardust", "sun"]);

    const text = writeBoardFile({ id: "board-1-abcde", name: "天体 1", kind: "celestial", createdAt: T0 }, { ...emptySnapshot(), celestial: saved }, T0);
    const read = readBoardFile(text, T0)!;

    const b = rig();
    const seen: string[] = [];
    b.engine.subscribeCelestialEvents((e) => seen.push(e));
    b.store.getState().restoreFromSnapshot(read.snapshot.celestial);
    expect(seen).toEqual(["reset", "body_structure_changed"]);
    expect(b.store.getState().getSnapshotWithCamera()).toEqual(saved);
    expect(b.store.getState()).toMatchObject({ camera: { x: -40, y: 25, zoom: 1.7 }, structureVersion: 0, bigBangs: [], logEntries: [] });
  });

  it("forgets moon-pair similarities on restore, so restored moons feel only the centre pull", async () => {
    const a = rig(() => new Promise(() => {}));
    await a.engine.handleCelestialCommit("u-1", "予算の計画");
    void a.engine.handleCelestialCommit("u-2", "旅行の計画");
    const [m1, m2] = a.engine.getBodies().filter((x) => x.type === "moon");
    expect(a.engine.similarityOf(m1.id, m2.id)).toBeGreaterThan(0);
    a.store.getState().restoreFromSnapshot(a.store.getState().getSnapshotWithCamera());
    expect(a.engine.similarityOf(m1.id, m2.id)).toBeUndefined();
  });

  it("drops unreadable records of a hand-edited file instead of carrying NaN into the simulation", () => {
    const { engine, store } = rig();
    store.getState().restoreFromSnapshot({
      bodies: [
        { id: "ok", type: "moon", x: 1, y: 2, solarSystemId: "s" },
        { id: "nan", type: "moon", x: null, y: 2, solarSystemId: "s" },
        { id: "alien", type: "comet", x: 0, y: 0, solarSystemId: "s" },
        "junk",
      ],
      solarSystems: [{ id: "s", centerX: "far" }],
      wormholes: [{ id: "w" }],
      camera: { x: 5, y: Infinity, zoom: 99 },
    });
    expect(engine.getBodies().map((b) => b.id)).toEqual(["ok"]);
    expect(engine.getBody("ok")).toMatchObject({ vx: 0, mass: 5, radius: 10, luminosity: 1, pinned: false, parentId: null });
    expect(engine.getSystems()).toEqual([{ id: "s", sunId: null, centerX: 0, centerY: 0, createdAt: 0 }]);
    expect(engine.getWormholes()).toEqual([]);
    expect(store.getState().camera).toEqual({ x: 5, y: 0, zoom: 4 });
    engine.stepSimulation(16);
    expect(Number.isFinite(engine.getBody("ok")!.x)).toBe(true);
  });

  it("resets to an empty universe at the origin, and keeps only the last 60 log entries", async () => {
    const { engine, store } = rig();
    await grow(engine);
    for (let i = 0; i < LOG_ENTRIES_KEPT + 5; i++) store.getState().addLogEntry(`発言${i}`, "s");
    const log = store.getState().logEntries;
    expect(log).toHaveLength(60);
    expect(log[59]).toMatchObject({ id: "log-69", text: "発言64", solarSystemId: "s", timestamp: T0 });
    store.getState().addBigBang(3, 4);
    store.getState().setCamera({ x: 9, y: 9, zoom: 2 });
    store.getState().reset();
    expect(store.getState().getSnapshotWithCamera()).toEqual({ bodies: [], solarSystems: [], wormholes: [], camera: { x: 0, y: 0, zoom: 1 } });
    expect(store.getState()).toMatchObject({ bigBangs: [], logEntries: [], structureVersion: 0 });
    expect(engine.getLastSystemId()).toBeNull();
  });
});
