import { lazy } from "react";

/** The graph canvas, loaded when a graph board is first shown. */
const LiveCanvasLazy = lazy(() => import("../../graph/canvas/LiveCanvas"));
export default LiveCanvasLazy;
