// What the mini view shows: the title and the last few nodes of the current topic.
import type { GraphNodeData, NodeTrigger, TopicRecord } from "../../model/types";

export const PIP_NODE_COUNT = 4;

interface NodeLike {
  id: string;
  data: GraphNodeData;
}

function shown(n: NodeLike): boolean {
  return n.id !== "live-node" && !n.data.isLive && !n.data.isSticker && !n.data.imageData;
}

/** The last four shown nodes of the last topic, or of the whole graph without topics. */
export function pipNodes<N extends NodeLike>(nodes: readonly N[], topics: readonly TopicRecord[] | undefined): N[] {
  const last = topics && topics.length > 0 ? topics[topics.length - 1] : null;
  const list = nodes.filter((n) => shown(n) && (!last || n.data.topicId === last.id));
  return list.slice(-PIP_NODE_COUNT);
}

export function pipTitle(topics: readonly TopicRecord[] | undefined, hasNodes: boolean, recording: boolean): string {
  if (topics && topics.length > 0) return topics[topics.length - 1].label;
  if (hasNodes) return "話題が決まる前";
  return recording ? "聞いてるよ…" : "話し始めてね";
}

export function triggerColor(trigger: NodeTrigger | null | undefined): string {
  switch (trigger) {
    case "anchor":
      return "var(--accent)";
    case "branch":
      return "var(--accent-green)";
    case "contrast":
      return "var(--accent-yellow)";
    case "summary":
      return "var(--accent-soft)";
    default:
      return "var(--text-tertiary, #9a9aa5)";
  }
}

/** Bar fill in whole percent for an RMS level. */
export function levelPercent(rms: number): number {
  const level = Math.min(1, Math.max(0, rms) / 0.0005);
  return Math.round(level * 100);
}
