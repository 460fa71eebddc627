// The rectangles the viewport fits to when a board opens or a node is focused.
import type { DisplayGraph } from "./canvasRules";
import { drawnNodeSize } from "../nodeDrawnSize";
import type { GraphNode } from "../../model/types";
import type { Box } from "./visibleArea";

/** A collapsed topic's supernode is drawn at this size. */
export const SUPERNODE_W = 280;
export const SUPERNODE_H = 160;

export interface FitItem {
  position: { x: number; y: number };
  w: number;
  h: number;
}

/** A node's box: as drawn once measured, else as the layout estimates it (the size it will take). */
export function fitItemOf(n: GraphNode): FitItem {
  const s = drawnNodeSize(n);
  return { position: n.position, w: s.width, h: s.height };
}

export function itemBox(i: FitItem): Box {
  return { x: i.position.x, y: i.position.y, width: i.w, height: i.h };
}

/** What an opened board without a saved viewport is fitted to: everything drawn but the live node. */
export function boardFitItems(d: DisplayGraph): FitItem[] {
  return [
    ...d.nodes.filter((n) => !n.data.isLive).map(fitItemOf),
    ...d.supernodes.map((s) => ({ position: s.position, w: SUPERNODE_W, h: SUPERNODE_H })),
  ];
}

export function boundsOf(items: readonly FitItem[]): { x: number; y: number; width: number; height: number } {
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (const n of items) {
    x0 = Math.min(x0, n.position.x);
    y0 = Math.min(y0, n.position.y);
    x1 = Math.max(x1, n.position.x + n.w);
    y1 = Math.max(y1, n.position.y + n.h);
  }
  return { x: x0, y: y0, width: Math.max(1, x1 - x0), height: Math.max(1, y1 - y0) };
}
