// Bounding boxes of topic and drift frames from the nodes' drawn sizes (estimated until drawn):
// the canvas draws them, and the layout keeps the topic frames apart.
import type { GraphNode } from "../model/types";
import { drawnNodeSize } from "./nodeDrawnSize";

export function estimatedBox(nodes: readonly GraphNode[]) {
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (const n of nodes) {
    const { width: w, height: h } = drawnNodeSize(n);
    x0 = Math.min(x0, n.position.x);
    y0 = Math.min(y0, n.position.y);
    x1 = Math.max(x1, n.position.x + w);
    y1 = Math.max(y1, n.position.y + h);
  }
  return { x0, y0, x1, y1 };
}

/** The nodes a topic's frame goes round: its own, neither live nor drifted. */
export function isTopicFrameMember(n: GraphNode, topicId: string): boolean {
  return n.data.topicId === topicId && !n.data.isLive && !n.data.isDrift;
}

/** A topic frame: the members' box grown by 28 px on every side and 24 px more at the top. */
export function topicFrameBox(members: readonly GraphNode[]): { left: number; top: number; width: number; height: number } {
  const b = estimatedBox(members);
  return { left: b.x0 - 28, top: b.y0 - 28 - 24, width: b.x1 - b.x0 + 56, height: b.y1 - b.y0 + 56 + 24 };
}
