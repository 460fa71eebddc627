// What the node sizes read from a node and its label.
import type { GraphNode } from "../model/types";

/** Japanese punctuation, kana, ideographs and full-width forms take a full em. */
export function isWideCodePoint(cp: number): boolean {
  return (
    (cp >= 0x3000 && cp <= 0x9fff) || (cp >= 0xf900 && cp <= 0xfaff) || (cp >= 0xff00 && cp <= 0xffef)
  );
}

/** A node is large when the user enlarged it or it is a topic anchor. */
export function isLargeNode(node: GraphNode): boolean {
  return node.data.customLarge === true || node.data.trigger === "anchor";
}
