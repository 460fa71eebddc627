// The part of the canvas a user sees: the canvas box less what floats over it (the minimap,
// the toolbars, a notice), and the viewports that fit or centre graph boxes inside that part.
// Pure: the boxes come from the caller.

/** A rectangle in the canvas container's pixels, or in graph units. */
export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface Viewport {
  x: number;
  y: number;
  zoom: number;
}

/** Space kept between a cover and what is framed beside it. */
const COVER_GAP = 8;
/** A cut that would leave less than this (px) is not made: a small canvas keeps its whole box. */
const SMALLEST_SIDE = 160;

function intersect(a: Box, b: Box): Box | null {
  const x0 = Math.max(a.x, b.x);
  const y0 = Math.max(a.y, b.y);
  const x1 = Math.min(a.x + a.width, b.x + b.width);
  const y1 = Math.min(a.y + a.height, b.y + b.height);
  return x1 > x0 && y1 > y0 ? { x: x0, y: y0, width: x1 - x0, height: y1 - y0 } : null;
}

/** The four boxes left when `c` (inside `box`) is cut off along one side of `box`. */
function cuts(box: Box, c: Box): Box[] {
  const right = box.x + box.width;
  const bottom = box.y + box.height;
  const top = Math.min(bottom, c.y + c.height + COVER_GAP);
  const left = Math.min(right, c.x + c.width + COVER_GAP);
  const under = Math.max(box.y, c.y - COVER_GAP);
  const before = Math.max(box.x, c.x - COVER_GAP);
  return [
    { x: box.x, y: top, width: box.width, height: bottom - top },
    { x: box.x, y: box.y, width: box.width, height: under - box.y },
    { x: left, y: box.y, width: right - left, height: box.height },
    { x: box.x, y: box.y, width: before - box.x, height: box.height },
  ];
}

/**
 * `box` with every cover cut away along the side that keeps the most of it, biggest cover
 * first. A cover whose every cut would leave a side under 160 px is left in place.
 */
export function uncoveredBox(box: Box, covers: readonly Box[]): Box {
  let out = box;
  const order = covers
    .map((c) => ({ c, hit: intersect(box, c) }))
    .filter((e): e is { c: Box; hit: Box } => e.hit !== null)
    .sort((a, b) => b.hit.width * b.hit.height - a.hit.width * a.hit.height);
  for (const { c } of order) {
    const hit = intersect(out, c);
    if (!hit) continue;
    const best = cuts(out, hit)
      .filter((b) => b.width >= SMALLEST_SIDE && b.height >= SMALLEST_SIDE)
      .sort((a, b) => b.width * b.height - a.width * a.height)[0];
    if (best) out = best;
  }
  return out;
}

/** Where bounds too large for the area start, from its top-left corner. */
const OVERFLOW_INSET = 12;

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/**
 * The viewport that shows `bounds` (graph units) as large as fits in `area` with `padding`
 * (a share of the bounds kept free around them), the zoom held within [minZoom, maxZoom].
 */
export function fitViewport(bounds: Box, area: Box, padding: number, minZoom: number, maxZoom: number): Viewport {
  const w = Math.max(1, bounds.width) * (1 + padding);
  const h = Math.max(1, bounds.height) * (1 + padding);
  const zoom = clamp(Math.min(area.width / w, area.height / h), minZoom, maxZoom);
  const v = centredViewport({ x: bounds.x + bounds.width / 2, y: bounds.y + bounds.height / 2 }, area, zoom);
  // Too large even at the smallest zoom: its start (the top, the left) shows rather than its middle.
  if (bounds.width * zoom > area.width) v.x = area.x + OVERFLOW_INSET - bounds.x * zoom;
  if (bounds.height * zoom > area.height) v.y = area.y + OVERFLOW_INSET - bounds.y * zoom;
  return v;
}

/** The viewport that puts the graph point `p` at the centre of `area` at `zoom`. */
export function centredViewport(p: { x: number; y: number }, area: Box, zoom: number): Viewport {
  return { x: area.x + area.width / 2 - p.x * zoom, y: area.y + area.height / 2 - p.y * zoom, zoom };
}

/** Where a graph box falls in the container's pixels under `v`. */
export function onScreen(b: Box, v: Viewport): Box {
  return { x: b.x * v.zoom + v.x, y: b.y * v.zoom + v.y, width: b.width * v.zoom, height: b.height * v.zoom };
}

const centreIn = (b: Box, area: Box) => {
  const cx = b.x + b.width / 2;
  const cy = b.y + b.height / 2;
  return cx >= area.x && cx <= area.x + area.width && cy >= area.y && cy <= area.y + area.height;
};

/** Whether the centre of any of the graph boxes lies in `area` under `v`. */
export function showsAny(boxes: readonly Box[], v: Viewport, area: Box): boolean {
  return boxes.some((b) => centreIn(onScreen(b, v), area));
}

/** Whether every graph box lies wholly in `area` under `v`. */
export function showsAll(boxes: readonly Box[], v: Viewport, area: Box): boolean {
  return boxes.every((b) => {
    const s = onScreen(b, v);
    return s.x >= area.x && s.y >= area.y && s.x + s.width <= area.x + area.width && s.y + s.height <= area.y + area.height;
  });
}
