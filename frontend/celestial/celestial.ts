// The page's one universe: the engine and its view store, alive for the whole page and
// replaced only when a board is opened, switched to or created.
import { namePlanet } from "../ai/planetName";
import { createCelestialEngine } from "./engine";
import { createCelestialStore, type CelestialStore } from "./store";

let store: CelestialStore | null = null;

export const celestialEngine = createCelestialEngine({
  now: () => Date.now(),
  random: Math.random,
  namePlanet,
  onStatement: (text, systemId) => store?.getState().addLogEntry(text, systemId),
  onPlanetBorn: (x, y) => store?.getState().addBigBang(x, y),
  onStructureBump: () => store?.getState().bumpStructure(),
});

export const useCelestialStore: CelestialStore = (store = createCelestialStore(celestialEngine));

/** Hands a final statement of a celestial board to the engine. */
export function handleCelestialCommit(segmentId: string, text: string): void {
  void celestialEngine.handleCelestialCommit(segmentId, text);
}
