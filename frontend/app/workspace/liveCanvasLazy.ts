import { preloadCanvasParts } from "../../graph/canvas/canvasParts";
import { LogSidebar } from "../root/lazyViews";
import { preloadableLazy } from "../../ui/preloadableLazy";

/** The graph canvas, loaded when a graph board is first shown (or preloaded). */
const LiveCanvasLazy = preloadableLazy(() => import("../../graph/canvas/LiveCanvas"));
export default LiveCanvasLazy;

/**
 * Starts loading the graph board's code, e.g. while start-up reads the vault: the canvas and,
 * side by side with it, the parts it and the board load on first use (log, toolbars, mascot,
 * quips), so the board is drawn in one pass rather than part after part.
 */
export function preloadLiveCanvas(): void {
  LiveCanvasLazy.preload().catch(() => {});
  LogSidebar.preload().catch(() => {});
  preloadCanvasParts();
}
