import { preloadCanvasParts } from "../../graph/canvas/canvasParts";
import { LogSidebar } from "../root/views/lazyViews";
import { preloadableLazy } from "../../ui/preloadableLazy";
import { showsGraphBoard, type StartupReads } from "./startupReads";
import { readWorkspace } from "./vaultPort";

/** The graph canvas, loaded when a graph board is first shown (or preloaded). */
const LiveCanvasLazy = preloadableLazy(() => import("../../graph/canvas/LiveCanvas"));
export default LiveCanvasLazy;

/**
 * Starts loading the graph board's code, e.g. while start-up reads the vault: the canvas and,
 * side by side with it, the parts it and the board load on first use (log, toolbars, mascot,
 * quips), so the board is drawn in one pass rather than part after part. Settles once they
 * are all in, loaded or failed (a failure shows where the part is rendered).
 */
export function preloadLiveCanvas(): Promise<void> {
  return Promise.allSettled([LiveCanvasLazy.preload(), LogSidebar.preload(), preloadCanvasParts()]).then(() => {});
}

/**
 * The canvas's code loads while the start-up reads run when start-up is about to show a graph
 * board: a board was open when the last session ended (most likely a graph board), or the scan
 * has picked one.
 */
export function preloadRestoredBoard(reads: StartupReads): void {
  if (readWorkspace()?.activeBoardId) void preloadLiveCanvas();
  void reads.vault.then((folder) => {
    if ("path" in folder && showsGraphBoard(folder)) void preloadLiveCanvas();
  });
}
