// The box a graph node takes on screen: as drawn once the canvas has measured it, else worked
// out from the node view's own sizes (padding, border, font, emoji), rounded up, so that what
// is framed around a node not yet drawn is never smaller than the node turns out to be.
import type { GraphNode } from "../model/types";
import type { NodeSize } from "./layout";
import { isLargeNode, isWideCodePoint } from "./nodeText";

/** The node view's sizes: 14 × 18 px padding, a 1.5 px border, 1.4 line height. */
const PAD_X = 36;
const PAD_Y = 28;
const BORDERS = 3;
const LINE_HEIGHT = 1.4;
const MIN_W = 80;
const MIN_H = 40;
/** The emoji (22 px) and the row's 8 px gap before the label. */
const EMOJI_W = 30;
const EMOJI_H = 22;
/** A knowledge node's picture above the label: at most 120 px high, and the row's gap. */
const THUMB_H = 128;
/** The share of the font size a narrow character may take (Latin letters, digits). */
const NARROW_EM = 0.62;

/** The drawn box of a node's label in its font, wrapped per character as the view wraps it. */
export function drawnLabelSize(label: string, large: boolean, emoji: boolean): NodeSize {
  const font = large ? 18 : 14;
  const outer = large ? 280 : 240;
  const text = outer - PAD_X - BORDERS - (emoji ? EMOJI_W : 0);
  let lines = 1;
  let current = 0;
  let widest = 0;
  for (const ch of label) {
    if (ch === "\n") {
      lines += 1;
      current = 0;
      continue;
    }
    const w = isWideCodePoint(ch.codePointAt(0)!) ? font : Math.ceil(font * NARROW_EM);
    if (current > 0 && current + w > text) {
      lines += 1;
      current = 0;
    }
    current += w;
    widest = Math.max(widest, current);
  }
  const width = Math.max(MIN_W, Math.min(outer, Math.ceil(widest) + PAD_X + BORDERS + (emoji ? EMOJI_W : 0)));
  const height = Math.max(MIN_H, Math.ceil(Math.max(lines * font * LINE_HEIGHT, emoji ? EMOJI_H : 0)) + PAD_Y + BORDERS);
  return { width, height };
}

/** The node's box on screen: measured, else the size the user set, else the drawn estimate. */
export function drawnNodeSize(n: GraphNode): NodeSize {
  const w = n.measured?.width ?? n.width;
  const h = n.measured?.height ?? n.height;
  if (w && h) return { width: w, height: h };
  const e = drawnLabelSize(n.data.label ?? "", isLargeNode(n), !!n.data.emoji);
  const thumb = n.data.kind === "knowledge" && n.data.thumbnailUrl ? THUMB_H : 0;
  return { width: w || e.width, height: h || e.height + thumb };
}
