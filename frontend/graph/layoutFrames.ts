// The last pass of the layout: topic frames that meet are moved apart. Each topic's frame, in
// order of its top, that meets a frame above it moves down below that frame, and with it every
// node the layout placed at or below the topic's top, so nothing below comes closer.
import type { GraphNode } from "../model/types";
import { isTopicFrameMember, topicFrameBox } from "./frameBoxes";

/** Room left between two topic frames. */
export const FRAME_GAP = 16;

type Frame = ReturnType<typeof topicFrameBox>;

const meet = (a: Frame, b: Frame) =>
  a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height && b.top < a.top + a.height;

function frameOf(nodes: readonly GraphNode[], topic: string): { frame: Frame; top: number } | null {
  const members = nodes.filter((n) => isTopicFrameMember(n, topic));
  if (members.length === 0) return null;
  return { frame: topicFrameBox(members), top: Math.min(...members.map((n) => n.position.y)) };
}

/** `sorted` (by y, then x) with no two topic frames meeting; sorted again when anything moved. */
export function separateTopicFrames(sorted: GraphNode[], movable: (n: GraphNode) => boolean): GraphNode[] {
  const topics = [...new Set(sorted.map((n) => n.data.topicId).filter((t): t is string => !!t))];
  if (topics.length < 2) return sorted;
  let nodes = sorted;
  const order = topics
    .map((t) => ({ t, f: frameOf(nodes, t) }))
    .filter((e) => e.f !== null)
    .sort((a, b) => a.f!.frame.top - b.f!.frame.top)
    .map((e) => e.t);
  const above: Frame[] = [];
  let moved = false;
  for (const t of order) {
    const here = frameOf(nodes, t)!;
    let push = 0;
    for (const f of above) if (meet(f, here.frame)) push = Math.max(push, f.top + f.height + FRAME_GAP - here.frame.top);
    if (push > 0) {
      const line = here.top;
      nodes = nodes.map((n) => (movable(n) && n.position.y >= line ? { ...n, position: { x: n.position.x, y: n.position.y + push } } : n));
      moved = true;
    }
    above.push(frameOf(nodes, t)!.frame);
  }
  if (!moved) return nodes;
  return nodes
    .map((n, i) => ({ n, i }))
    .sort((a, b) => a.n.position.y - b.n.position.y || a.n.position.x - b.n.position.x || a.i - b.i)
    .map((e) => e.n);
}
