// The boxes the readable placement works from: the board, its most recent topic that has
// something drawn, and the live node.
import type { GraphNode, TopicRecord } from "../../model/types";
import type { DisplayGraph } from "./canvasRules";
import type { PlacementInput } from "./readablePlacement";
import { SUPERNODE_H, SUPERNODE_W, boardFitItems, fitItemOf, itemBox } from "./viewportFit";
import type { Box } from "./visibleArea";

/** The live node draws as a dot; the place its text will take is what follow mode keeps in view. */
const LIVE_W = 180;
const LIVE_H = 60;

const liveBox = (n: GraphNode): Box => ({ x: n.position.x, y: n.position.y, width: LIVE_W, height: LIVE_H });

/** The boxes of the last topic in `topics` with a drawn node or supernode, in store order. */
function latestTopicBoxes(d: DisplayGraph, topics: readonly TopicRecord[]): Box[] {
  for (let i = topics.length - 1; i >= 0; i--) {
    const id = topics[i].id;
    const own = d.nodes.filter((n) => !n.data.isLive && n.data.topicId === id).map((n) => itemBox(fitItemOf(n)));
    const sup = d.supernodes.filter((s) => s.data.topicId === id).map((s) => ({ x: s.position.x, y: s.position.y, width: SUPERNODE_W, height: SUPERNODE_H }));
    if (own.length + sup.length > 0) return [...own, ...sup];
  }
  return [];
}

/** The input of the placement, but for the canvas's area and zoom limit. */
export function placementBoxes(d: DisplayGraph, topics: readonly TopicRecord[]): Pick<PlacementInput, "all" | "focus" | "newest"> {
  const all = boardFitItems(d).map(itemBox);
  const live = d.nodes.find((n) => n.data.isLive);
  const topic = latestTopicBoxes(d, topics);
  const focus = live ? [...topic, liveBox(live)] : topic;
  const newest = live ? liveBox(live) : (topic.at(-1) ?? all.at(-1) ?? null);
  return { all: live ? [...all, liveBox(live)] : all, focus, newest };
}
