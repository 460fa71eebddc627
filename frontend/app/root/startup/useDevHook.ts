// Development mode: detected once from the window title; on, the page offers the end-to-end
// tests their hook.
import { useEffect, useState, type RefObject } from "react";
import { useGraphStore } from "../../../graph/graphStore";
import { detectDevMode } from "../../devMode";

/** The part of the pipeline the test hook drives. */
export interface TestHookPipeline {
  replayTimedSegments: (segments: unknown, options?: Record<string, unknown>) => unknown;
  /** The pipeline's view as it stands, not as last drawn. */
  live: { view(): { isAnalyzing: boolean } };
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

/** Whether the window title said development mode; null until the title has been read. */
export function useDevMode(): boolean | null {
  const [dev, setDev] = useState<boolean | null>(null);
  useEffect(() => {
    let cancelled = false;
    void detectDevMode().then((on) => {
      if (!cancelled) setDev(on);
    });
    return () => {
      cancelled = true;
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
      isAnalyzing: () => pipeline.current.live.view().isAnalyzing,
    };
    window.__TESSIVO_TEST_READY__ = true;
    return () => {
      window.__TESSIVO_TEST_READY__ = false;
      delete window.__TESSIVO_TEST__;
    };
  }, [dev, pipeline]);
}
