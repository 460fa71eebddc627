// Where a graph node's handles sit, worked out from its stored size. The canvas component
// otherwise finds them by measuring every node once it is on screen, and draws the edges only
// after a second render; handed these, a board opens with its edges in the first frame.
import { Position, type Node, type NodeHandle } from "@xyflow/react";
import type { GraphNodeData } from "../../model/types";
import { entrance } from "./views/nodeLook";
import { handleBoxes, type HandleSide } from "./handleGeometry";

const POSITION: Record<HandleSide, Position> = { top: Position.Top, bottom: Position.Bottom, left: Position.Left, right: Position.Right };

/** The six handles of a node `w` x `h` whose frame is drawn at `scale` about its centre, as the canvas keeps them. */
export function handleBounds(w: number, h: number, scale = 1): NodeHandle[] {
  return handleBoxes(w, h, scale).map((b) => ({ ...b, position: POSITION[b.position] }));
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
