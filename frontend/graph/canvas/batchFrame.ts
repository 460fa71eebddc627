// What the viewport frames after a batch lands with no live node to follow.
// Pure: the boxes come from the caller.
import { MIN_ZOOM } from "./useProgrammaticMoves";
import { fitViewport, showsAll, type Box, type Viewport } from "./visibleArea";

/** Below this zoom a fit of the whole board is too small to read while the meeting goes on. */
export const READABLE_ZOOM = 0.5;
/** The share of the framed bounds kept free around them. */
export const BATCH_PADDING = 0.24;

function boundsOfBoxes(boxes: readonly Box[]): Box {
  const x0 = Math.min(...boxes.map((b) => b.x));
  const y0 = Math.min(...boxes.map((b) => b.y));
  const x1 = Math.max(...boxes.map((b) => b.x + b.width));
  const y1 = Math.max(...boxes.map((b) => b.y + b.height));
  return { x: x0, y: y0, width: Math.max(1, x1 - x0), height: Math.max(1, y1 - y0) };
}

export interface BatchFrameInput {
  /** Every non-live drawn box of the board. */
  all: readonly Box[];
  /** The boxes the batch added. */
  fresh: readonly Box[];
  view: Viewport;
  area: Box;
  /** No recording runs and no analysis is pending: nothing more is coming. */
  meetingOver: boolean;
}

/**
 * The graph bounds to fit, or null to stay. Nothing moves while the whole board is in view.
 * Once the meeting is over the whole board is framed at any zoom, so the map a user is left
 * with never depends on how the batches came; during it, only while that fit stays readable,
 * else the batch's own nodes when they are not all in view.
 */
export function batchFrame(i: BatchFrameInput): Box | null {
  if (i.all.length === 0 || showsAll(i.all, i.view, i.area)) return null;
  const whole = boundsOfBoxes(i.all);
  if (i.meetingOver || fitViewport(whole, i.area, BATCH_PADDING, MIN_ZOOM, 1).zoom >= READABLE_ZOOM) return whole;
  if (i.fresh.length === 0 || showsAll(i.fresh, i.view, i.area)) return null;
  return boundsOfBoxes(i.fresh);
}
