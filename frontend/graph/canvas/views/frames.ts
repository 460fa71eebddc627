// Bounding boxes of topic and drift frames from estimated node sizes.
import type { GraphNode } from "../../../model/types";

export function estimatedBox(nodes: readonly GraphNode[]) {
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (const n of nodes) {
    const large = n.data.customLarge ?? n.data.trigger === "anchor";
    const w = large ? 220 : 180;
    const h = large ? 72 : 58;
    x0 = Math.min(x0, n.position.x);
    y0 = Math.min(y0, n.position.y);
    x1 = Math.max(x1, n.position.x + w);
    y1 = Math.max(y1, n.position.y + h);
  }
  return { x0, y0, x1, y1 };
}
