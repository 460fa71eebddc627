// The root's engine hook: the commit the pipeline calls, and the clustering and
// wormhole timers, which run while the hook is mounted.
import { useEffect } from "react";
import { createTimerSet, systemClock } from "../platform/clock";
import { celestialEngine, handleCelestialCommit } from "./celestial";

export const CLUSTER_INTERVAL_MS = 5000;
export const WORMHOLE_INTERVAL_MS = 12_000;

export function useCelestialCommit(): { handleCelestialCommit: (segmentId: string, text: string) => void } {
  useEffect(() => {
    const timers = createTimerSet(systemClock);
    timers.every(CLUSTER_INTERVAL_MS, () => void celestialEngine.processPendingClusters());
    timers.every(WORMHOLE_INTERVAL_MS, () => celestialEngine.refreshWormholes());
    return () => timers.clear();
  }, []);
  return { handleCelestialCommit };
}
