// Rule-based nodes for one utterance: the fallback when no language model answers.

import { isMeaningfulUtterance, stripFillers } from "./fillers";
import { isUsableLabel } from "./labelQuality";
import { ruleLabel } from "./ruleLabel";
import { MAX_CHUNKS, segmentUtterance } from "./segment";
import { ruleTrigger, type Trigger } from "./triggers";

export interface RuleBasedNode {
  text: string;
  label: string;
  trigger: Trigger | null;
}

/** Up to 5 nodes with usable labels; none for filler-only or empty texts. */
export function ruleBasedNodes(text: string): RuleBasedNode[] {
  const s = stripFillers(text);
  if (s === "" || !isMeaningfulUtterance(s)) return [];
  const chunks = segmentUtterance(s);
  const nodes: RuleBasedNode[] =
    chunks.length > 0
      ? chunks.map(({ text: t, label, trigger }) => ({ text: t, label, trigger }))
      : [{ text: s, label: ruleLabel(s), trigger: ruleTrigger(s) }];
  return nodes.slice(0, MAX_CHUNKS).filter((n) => isUsableLabel(n.label));
}
