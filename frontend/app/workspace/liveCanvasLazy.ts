import { lazy } from "react";

let loading: Promise<typeof import("../../graph/canvas/LiveCanvas")> | null = null;

/** Starts loading the graph canvas's code (once), e.g. while start-up reads the vault. */
export function preloadLiveCanvas(): void {
  loading ??= import("../../graph/canvas/LiveCanvas");
}

/** The graph canvas, loaded when a graph board is first shown (or preloaded). */
const LiveCanvasLazy = lazy(() => {
  preloadLiveCanvas();
  return loading!;
});
export default LiveCanvasLazy;
