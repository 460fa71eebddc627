// Development mode: detected once from the window title. Off, the update check runs
// 5 s after start; on, the page offers the end-to-end tests their hook.
import { useEffect, useState, type RefObject } from "react";
import { useGraphStore } from "../../graph/graphStore";
import { detectDevMode } from "../devMode";

export const UPDATE_CHECK_DELAY_MS = 5000;

/** The part of the pipeline the test hook drives. */
export interface TestHookPipeline {
  replayTimedSegments: (segments: unknown, options?: Record<string, unknown>) => unknown;
  isAnalyzing: boolean;
}

/** What the end-to-end tests call in development mode. */
export interface TestHook {
  replaySegments: (segments: unknown, options?: Record<string, unknown>) => unknown;
  getGraphSnapshot: () => { nodes: unknown[]; edges: unknown[] };
  isAnalyzing: () => boolean;
}

declare global {
  interface Window {
    __TESSIVO_TEST__?: TestHook;
    __TESSIVO_TEST_READY__?: boolean;
  }
}

/** True once the window title said development mode. */
export function useDevMode(): boolean {
  const [dev, setDev] = useState(false);
  useEffect(() => {
    let cancelled = false;
    let timer: ReturnType<typeof setTimeout> | null = null;
    void detectDevMode().then(async (on) => {
      if (cancelled) return;
      setDev(on);
      if (on) return;
      try {
        const updater = await import("../updater/updater");
        if (cancelled) return;
        timer = setTimeout(() => void updater.checkOnStartup().catch(() => {}), UPDATE_CHECK_DELAY_MS);
      } catch {
        // No update check this run.
      }
    });
    return () => {
      cancelled = true;
      if (timer) clearTimeout(timer);
    };
  }, []);
  return dev;
}

/** In development mode, `window.__TESSIVO_TEST__` replays segments and reads the graph. */
export function useTestHook(dev: boolean, pipeline: RefObject<TestHookPipeline>): void {
  useEffect(() => {
    if (!dev) return;
    window.__TESSIVO_TEST__ = {
      replaySegments: (segments: unknown, options?: Record<string, unknown>) => pipeline.current.replayTimedSegments(segments, options ?? {}),
      getGraphSnapshot: () => {
        const g = useGraphStore.getState();
        return { nodes: g.nodes, edges: g.edges };
      },
      isAnalyzing: () => pipeline.current.isAnalyzing,
    };
    window.__TESSIVO_TEST_READY__ = true;
    return () => {
      window.__TESSIVO_TEST_READY__ = false;
      delete window.__TESSIVO_TEST__;
    };
  }, [dev, pipeline]);
}
