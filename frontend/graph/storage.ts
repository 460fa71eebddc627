// Rule-based Japanese text analysis: tokens, fillers, clauses, triggers, labels and similarity.

export { CONTENT_STOP_WORDS, contentTokens, labelSimilarity, similarityTokens, tokenize } from "./analysis/tokens";
export { FILLER_ONLY_PATTERN, LEADING_FILLERS, isMeaningfulUtterance, stripFillers } from "./analysis/fillers";
export { TRIGGER_RULES, ruleTrigger, type Trigger } from "./analysis/triggers";
export {
  HEDGE_END_PATTERN,
  VAGUE_START_PATTERN,
  WEAK_PHRASE_PATTERNS,
  isUsableLabel,
  isWeakLabel,
} from "./analysis/labelQuality";
export { FIXED_SENTENCE_RULES } from "./analysis/fixedSentenceRules";
export { LABEL_RULES } from "./analysis/labelRules";
export { LABEL_LEAD_WORDS, bestChunk, shortenLabel } from "./analysis/genericTrimmer";
export { LABEL_RULE_WINDOW, ruleLabel } from "./analysis/ruleLabel";
export { segmentUtterance, type Chunk } from "./analysis/segment";
export { ruleBasedNodes, type RuleBasedNode } from "./analysis/ruleBasedNodes";
export { ParentTracker } from "./analysis/parentTracker";
