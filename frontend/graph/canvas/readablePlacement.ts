// Where the program puts the viewport: never so small that a node's label cannot be read.
// The whole board when it fits at a readable zoom, else what the user needs now: the current
// (or most recent) topic with the live node. Pure: the boxes come from the caller.
import { MIN_ZOOM } from "./useProgrammaticMoves";
import { centredViewport, fitViewport, showsAll, type Box, type Viewport } from "./visibleArea";

/** A node label is 14 px; drawn at 10 px or more it reads. */
const LABEL_PX = 14;
const READABLE_LABEL_PX = 10;
/** The smallest zoom the program ever places at (0.72: a 14 px label at 10.08 px). */
export const READABLE_ZOOM = Math.ceil((READABLE_LABEL_PX / LABEL_PX) * 100) / 100;
/** The share of the framed bounds kept free around them. */
export const PLACE_PADDING = 0.24;

export function boundsOfBoxes(boxes: readonly Box[]): Box {
  const x0 = Math.min(...boxes.map((b) => b.x));
  const y0 = Math.min(...boxes.map((b) => b.y));
  const x1 = Math.max(...boxes.map((b) => b.x + b.width));
  const y1 = Math.max(...boxes.map((b) => b.y + b.height));
  return { x: x0, y: y0, width: Math.max(1, x1 - x0), height: Math.max(1, y1 - y0) };
}

export interface PlacementInput {
  /** Every drawn box of the board but the live node (supernodes for collapsed topics). */
  all: readonly Box[];
  /** The current or most recent topic's boxes with the live node's; empty when there is none. */
  focus: readonly Box[];
  /** The live node's box, else the newest node's: shown when the focus is too large to read whole. */
  newest?: Box | null;
  /** The uncovered part of the canvas in its pixels. */
  area: Box;
  /** The largest zoom a fit of the whole board may take. */
  maxZoom: number;
}

export interface Placement {
  viewport: Viewport;
  /** The boxes the viewport shows whole: the board, or its focus. */
  framed: readonly Box[];
}

/**
 * The whole board when it fits at READABLE_ZOOM or more; else the focus, as large as fits up to
 * zoom 1 and never below READABLE_ZOOM. A focus too large for that shows its newest box (while
 * recording) or its start; a board without a focus shows its start. Null for an empty board.
 */
export function readablePlacement(i: PlacementInput): Placement | null {
  if (i.all.length === 0 && i.focus.length === 0) return null;
  const board = i.all.length > 0 ? i.all : i.focus;
  const whole = fitViewport(boundsOfBoxes(board), i.area, PLACE_PADDING, MIN_ZOOM, i.maxZoom);
  if (whole.zoom >= READABLE_ZOOM) return { viewport: whole, framed: board };
  const focus = i.focus.length > 0 ? i.focus : board;
  const v = fitViewport(boundsOfBoxes(focus), i.area, PLACE_PADDING, READABLE_ZOOM, Math.max(READABLE_ZOOM, Math.min(1, i.maxZoom)));
  if (showsAll(focus, v, i.area) || !i.newest) return { viewport: v, framed: focus };
  return { viewport: centredViewport({ x: i.newest.x + i.newest.width / 2, y: i.newest.y + i.newest.height / 2 }, i.area, READABLE_ZOOM), framed: [i.newest] };
}

/** Whether the viewport `v` already shows `framed` whole at a readable zoom, so nothing need move. */
export function alreadyPlaced(framed: readonly Box[], v: Viewport, area: Box): boolean {
  return v.zoom >= READABLE_ZOOM - 1e-6 && framed.length > 0 && showsAll(framed, v, area);
}
