// The PNG export of a graph board: the whole graph (nodes, edges and frames) drawn from the
// canvas's viewport layer at scale 1, whatever part of it the view shows, over the theme's
// canvas colour; the minimap and the toolbars lie outside that layer and stay out.
import type { Box } from "./visibleArea";
import "./exportPng.css";

/** What the image leaves out: the resize frame and grips of a selected node, the handles, the selection box. */
const LEFT_OUT = ["react-flow__resize-control", "react-flow__handle", "react-flow__nodesselection", "react-flow__selection", "tvo-handle"];

/** Whether the element belongs in the image. */
export function drawnInExport(el: HTMLElement): boolean {
  const list = el.classList;
  return !list || !LEFT_OUT.some((c) => list.contains(c));
}

/** Room around the nodes for the topic frames, their chips and the edges' curves. */
const MARGIN = 72;
const PIXEL_RATIO = 2;
/** A bitmap beyond these sizes is refused by the engine: a very large graph is drawn finer. */
const LONGEST_SIDE_PX = 16_384;
const MOST_PIXELS = 96_000_000;

/** The pixel ratio for an image of width × height CSS px: 2 unless the bitmap would be too large. */
export function exportPixelRatio(width: number, height: number): number {
  return Math.min(PIXEL_RATIO, LONGEST_SIDE_PX / Math.max(width, height), Math.sqrt(MOST_PIXELS / Math.max(1, width * height)));
}

/** The image's size and the layer's transform that puts the graph `bounds` inside it. */
export function exportFrame(bounds: Box): { width: number; height: number; transform: string } {
  const width = Math.ceil(bounds.width + 2 * MARGIN);
  const height = Math.ceil(bounds.height + 2 * MARGIN);
  return { width, height, transform: `translate(${MARGIN - bounds.x}px, ${MARGIN - bounds.y}px) scale(1)` };
}

/**
 * The theme's canvas colour; a see-through canvas (it shows the window's background) is drawn
 * over the window's background colour, so that the image reads the same outside the window.
 */
function exportBackground(el: HTMLElement): string {
  const style = getComputedStyle(el);
  const canvas = style.getPropertyValue("--canvas-bg").trim();
  if (canvas && canvas !== "transparent") return canvas;
  return style.getPropertyValue("--bg-app").trim() || "#ffffff";
}

/** Renders the canvas's viewport layer in `root` around `bounds`; rejects "canvas not ready" without one. */
export async function exportGraphPng(root: HTMLElement | null, bounds: Box | null): Promise<string> {
  const layer = root?.querySelector<HTMLElement>(".react-flow__viewport");
  const flowEl = root?.querySelector<HTMLElement>(".react-flow") ?? root;
  if (!layer || !flowEl) throw new Error("canvas not ready");
  const { toPng } = await import("html-to-image");
  const frame = exportFrame(bounds ?? { x: 0, y: 0, width: 1, height: 1 });
  const flat = root ?? flowEl;
  flat.classList.add("tvo-exporting");
  try {
    return await toPng(layer, {
      pixelRatio: exportPixelRatio(frame.width, frame.height),
      backgroundColor: exportBackground(flowEl),
      cacheBust: true,
      width: frame.width,
      height: frame.height,
      style: { width: `${frame.width}px`, height: `${frame.height}px`, transform: frame.transform },
      filter: drawnInExport,
    });
  } finally {
    flat.classList.remove("tvo-exporting");
  }
}
