// Rule-based Japanese text analysis: tokens, fillers, clauses, triggers, labels and similarity.

export { CONTENT_STOP_WORDS, contentTokens, labelSimilarity, similarityTokens, tokenize } from "./tokens";
export { FILLER_ONLY_PATTERN, LEADING_FILLERS, isMeaningfulUtterance, stripFillers } from "./fillers";
export { TRIGGER_RULES, ruleTrigger, type Trigger } from "./triggers";
export {
  HEDGE_END_PATTERN,
  VAGUE_START_PATTERN,
  WEAK_PHRASE_PATTERNS,
  isUsableLabel,
  isWeakLabel,
} from "./labelQuality";
export { FIXED_SENTENCE_RULES } from "./fixedSentenceRules";
export { LABEL_RULES } from "./labelRules";
export { LABEL_LEAD_WORDS, bestChunk, shortenLabel } from "./genericTrimmer";
export { LABEL_RULE_WINDOW, ruleLabel } from "./ruleLabel";
export { segmentUtterance, type Chunk } from "./segment";
export { ruleBasedNodes, type RuleBasedNode } from "./ruleBasedNodes";
export { ParentTracker } from "./parentTracker";
