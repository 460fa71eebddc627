// A short node label for one clause, with no language model.

import { cutText } from "../model/textCut";
import { LEADING_FILLERS } from "./fillers";
import { FIXED_SENTENCE_RULES } from "./fixedSentenceRules";
import { LABEL_LEAD_WORDS, trimToLabel } from "./genericTrimmer";
import { LABEL_RULES, matchLabelRule } from "./labelRules";

/**
 * The sentence rules and templates see at most this many units of the clause. Several of them
 * backtrack in time that grows with the square or cube of the text, which a long imported line
 * would make noticeable; spoken clauses are far shorter, so their labels are unaffected.
 */
export const LABEL_RULE_WINDOW = 240;

/** The clause without its leading filler and lead word, as every label step sees it. */
export function labelSubject(text: string): string {
  return text.replace(LEADING_FILLERS[0], "").trim().replace(LABEL_LEAD_WORDS, "").trim();
}

/** Fixed sentence rules, then label templates, then the generic trimmer; "" when nothing is left. */
export function ruleLabel(text: string): string {
  const e = labelSubject(text);
  if (e === "") return "";
  const head = cutText(e, LABEL_RULE_WINDOW);
  for (const rule of FIXED_SENTENCE_RULES) {
    const label = rule(head);
    if (label !== null) return label;
  }
  for (const rule of LABEL_RULES) {
    const m = matchLabelRule(rule, head);
    if (!m) continue;
    const label = rule.label(m.term);
    if (label !== "") return label;
    break;
  }
  return trimToLabel(e);
}
