// When a label the extraction gives names a node the graph already has.
import { labelSimilarity } from "../text";
import { LIVE_NODE_ID } from "../model/ids";
import type { GraphNode } from "../model/types";
import { keepsFacts } from "./labelFacts";

const SIMILAR_ENOUGH = 0.7;
const MIN_CONTAINED = 3;
const PUNCTUATION_AND_SPACE = /[、。・,.\s]+/g;

/**
 * True when the shorter text (the first when equally long), stripped of punctuation
 * and white space, has a slice of max(4, 60 % of its length) that occurs in the other.
 */
export function sharesLongSubstring(a: string, b: string): boolean {
  const x = a.replace(PUNCTUATION_AND_SPACE, "");
  const y = b.replace(PUNCTUATION_AND_SPACE, "");
  if (x.length < 3 || y.length < 3) return false;
  const [s, t] = y.length < x.length ? [y, x] : [x, y];
  const w = Math.max(4, Math.floor(0.6 * s.length));
  for (let i = 0; i + w <= s.length; i++) if (t.includes(s.slice(i, i + w))) return true;
  return false;
}

/** The label names the existing node: alike by one of the rules, and stating no fact the node lacks. */
export function labelsMatch(existing: string, label: string): boolean {
  if (!keepsFacts(existing, label)) return false;
  return (
    existing === label ||
    labelSimilarity(existing, label) >= SIMILAR_ENOUGH ||
    (label.length >= MIN_CONTAINED && existing.includes(label)) ||
    (existing.length >= MIN_CONTAINED && label.includes(existing)) ||
    sharesLongSubstring(existing, label)
  );
}

/** Nodes an extracted label may land on: not live, not stickers, not images. */
export function isMatchCandidate(node: GraphNode): boolean {
  return node.id !== LIVE_NODE_ID && !node.data.isLive && !node.data.isSticker && !node.data.imageData;
}

/** The first node in graph order whose trimmed label matches the (trimmed) label. */
export function findMatchingNode(nodes: readonly GraphNode[], label: string): GraphNode | undefined {
  return nodes.find((n) => isMatchCandidate(n) && labelsMatch((n.data.label ?? "").trim(), label));
}
