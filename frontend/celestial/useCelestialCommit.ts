// The root's engine hook: the commit the pipeline calls, and the clustering and
// wormhole timers, which run while the hook is mounted.
import { useEffect } from "react";
import { celestialEngine, handleCelestialCommit } from "./celestial";

export const CLUSTER_INTERVAL_MS = 5000;
export const WORMHOLE_INTERVAL_MS = 12_000;

export function useCelestialCommit(): { handleCelestialCommit: (segmentId: string, text: string) => void } {
  useEffect(() => {
    const clustering = setInterval(() => void celestialEngine.processPendingClusters(), CLUSTER_INTERVAL_MS);
    const wormholes = setInterval(() => celestialEngine.refreshWormholes(), WORMHOLE_INTERVAL_MS);
    return () => {
      clearInterval(clustering);
      clearInterval(wormholes);
    };
  }, []);
  return { handleCelestialCommit };
}
