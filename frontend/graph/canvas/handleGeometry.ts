// Where a graph node's six handles sit and where an edge meets one, from the node's size alone.
// Plain numbers, so that the page's entry can draw a board's edges before the canvas loads.

/** The handles' side in pixels (`.tvo-handle` in canvas.css). */
export const HANDLE_PX = 10;

export type HandleSide = "top" | "bottom" | "left" | "right";

export interface HandleBox {
  id: string;
  type: "source" | "target";
  position: HandleSide;
  x: number;
  y: number;
  width: number;
  height: number;
}

const SIDES: { id: string; type: "source" | "target"; position: HandleSide; at: (w: number, h: number) => [number, number] }[] = [
  { id: "top", type: "target", position: "top", at: (w) => [w / 2, 0] },
  { id: "bottom", type: "source", position: "bottom", at: (w, h) => [w / 2, h] },
  { id: "left-target", type: "target", position: "left", at: (_w, h) => [0, h / 2] },
  { id: "left-source", type: "source", position: "left", at: (_w, h) => [0, h / 2] },
  { id: "right-target", type: "target", position: "right", at: (w, h) => [w, h / 2] },
  { id: "right-source", type: "source", position: "right", at: (w, h) => [w, h / 2] },
];

/**
 * The six handles of a node `w` x `h` whose frame is drawn at `scale` about its centre: each
 * centred on its side, its box where the canvas would measure it (the scaled place, the
 * unscaled size).
 */
export function handleBoxes(w: number, h: number, scale = 1): HandleBox[] {
  return SIDES.map(({ id, type, position, at }) => {
    const [cx, cy] = at(w, h);
    const x = w / 2 + (cx - HANDLE_PX / 2 - w / 2) * scale;
    const y = h / 2 + (cy - HANDLE_PX / 2 - h / 2) * scale;
    return { id, type, position, x, y, width: HANDLE_PX, height: HANDLE_PX };
  });
}

/** Where an edge leaves or enters `box` of a node at (`x`, `y`): the middle of the box's outer side. */
export function handlePoint(x: number, y: number, box: HandleBox): { x: number; y: number } {
  const left = x + box.x;
  const top = y + box.y;
  if (box.position === "top") return { x: left + box.width / 2, y: top };
  if (box.position === "right") return { x: left + box.width, y: top + box.height / 2 };
  if (box.position === "bottom") return { x: left + box.width / 2, y: top + box.height };
  return { x: left, y: top + box.height / 2 };
}
