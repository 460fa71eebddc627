// The celestial view's store: camera, planet-birth bursts, the structure version the
// view watches and the statement log; the snapshot joins it with the engine's records.
import { create } from "zustand";
import type { CelestialEngine } from "./engine";
import { clampZoom, DEFAULT_CAMERA, readCelestialState } from "./stateRecord";
import type { BigBang, CelestialCamera, CelestialLogEntry, CelestialState } from "../model/celestialTypes";

export const LOG_ENTRIES_KEPT = 60;

export interface CelestialStoreState {
  camera: CelestialCamera;
  bigBangs: BigBang[];
  structureVersion: number;
  logEntries: CelestialLogEntry[];
  setCamera(camera: CelestialCamera): void;
  addBigBang(x: number, y: number): void;
  removeBigBang(id: string): void;
  bumpStructure(): void;
  addLogEntry(text: string, systemId: string): void;
  getSnapshotWithCamera(): CelestialState;
  /** Replaces the universe with a stored one; unreadable records are dropped. */
  restoreFromSnapshot(snapshot: unknown): void;
  reset(): void;
}

export function createCelestialStore(engine: CelestialEngine, now: () => number = Date.now) {
  let bigBangCounter = 0;
  let logCounter = 0;
  return create<CelestialStoreState>()((set, get) => ({
    camera: { ...DEFAULT_CAMERA },
    bigBangs: [],
    structureVersion: 0,
    logEntries: [],
    setCamera(camera) {
      if (![camera.x, camera.y, camera.zoom].every(Number.isFinite)) return;
      set({ camera: { x: camera.x, y: camera.y, zoom: clampZoom(camera.zoom) } });
    },
    addBigBang(x, y) {
      set((s) => ({ bigBangs: [...s.bigBangs, { id: `bb-${++bigBangCounter}`, x, y, timestamp: now() }] }));
    },
    removeBigBang(id) {
      set((s) => ({ bigBangs: s.bigBangs.filter((b) => b.id !== id) }));
    },
    bumpStructure() {
      set((s) => ({ structureVersion: s.structureVersion + 1 }));
    },
    addLogEntry(text, systemId) {
      const entry: CelestialLogEntry = { id: `log-${++logCounter}`, text, solarSystemId: systemId, timestamp: now() };
      set((s) => ({ logEntries: [...s.logEntries, entry].slice(-LOG_ENTRIES_KEPT) }));
    },
    getSnapshotWithCamera() {
      return { ...engine.contents(), camera: { ...get().camera } };
    },
    restoreFromSnapshot(snapshot) {
      const state = readCelestialState(snapshot);
      engine.load(state);
      set({ camera: state.camera, bigBangs: [], structureVersion: 0, logEntries: [] });
    },
    reset() {
      engine.load({ bodies: [], solarSystems: [], wormholes: [] });
      set({ camera: { ...DEFAULT_CAMERA }, bigBangs: [], structureVersion: 0, logEntries: [] });
    },
  }));
}

export type CelestialStore = ReturnType<typeof createCelestialStore>;
