// Where a graph node's handles sit, worked out from its stored size. The canvas component
// otherwise finds them by measuring every node once it is on screen, and draws the edges only
// after a second render; handed these, a board opens with its edges in the first frame.
import { Position, type Node, type NodeHandle } from "@xyflow/react";
import type { GraphNodeData } from "../../model/types";
import { entrance } from "./views/nodeLook";

/** The handles' side in pixels (`.tvo-handle` in canvas.css). */
export const HANDLE_PX = 10;

const SIDES: { id: string; type: "source" | "target"; position: Position; at: (w: number, h: number) => [number, number] }[] = [
  { id: "top", type: "target", position: Position.Top, at: (w) => [w / 2, 0] },
  { id: "bottom", type: "source", position: Position.Bottom, at: (w, h) => [w / 2, h] },
  { id: "left-target", type: "target", position: Position.Left, at: (_w, h) => [0, h / 2] },
  { id: "left-source", type: "source", position: Position.Left, at: (_w, h) => [0, h / 2] },
  { id: "right-target", type: "target", position: Position.Right, at: (w, h) => [w, h / 2] },
  { id: "right-source", type: "source", position: Position.Right, at: (w, h) => [w, h / 2] },
];

/**
 * The six handles of a node `w` x `h` whose frame is drawn at `scale` about its centre: each
 * centred on its side, its box where the canvas would measure it (the scaled place, the
 * unscaled size).
 */
export function handleBounds(w: number, h: number, scale = 1): NodeHandle[] {
  return SIDES.map(({ id, type, position, at }) => {
    const [cx, cy] = at(w, h);
    const x = w / 2 + (cx - HANDLE_PX / 2 - w / 2) * scale;
    const y = h / 2 + (cy - HANDLE_PX / 2 - h / 2) * scale;
    return { id, type, position, x, y, width: HANDLE_PX, height: HANDLE_PX };
  });
}

const withBounds = new WeakMap<Node, Node>();

/**
 * The node with its handles, when it is a plain graph node the canvas has measured before (a
 * stored board's nodes carry their size); any other node as it is. The same node object gives
 * the same result, so the canvas component keeps what it set up for it.
 */
export function withHandleBounds(n: Node): Node {
  const d = n.data as GraphNodeData;
  const w = n.measured?.width;
  const h = n.measured?.height;
  if (n.type !== "tessivoNode" || d.isLive || d.isSticker || d.imageData || !w || !h || n.handles) return n;
  let out = withBounds.get(n);
  if (!out) {
    const scale = entrance(d).scale;
    out = { ...n, handles: handleBounds(w, h, scale[scale.length - 1]) };
    withBounds.set(n, out);
  }
  return out;
}
