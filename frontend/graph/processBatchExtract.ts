// The nodes of one batch: asked of the language model, or cut from the text by
// the rule-based analysis when the model is switched off.
import { isAiEnabled, loadAiConfig } from "../ai/aiConfig";
import { batchScoreUtterances, type BatchScoreResult } from "../ai/extraction";
import { isUsableLabel, segmentUtterance } from "./storage";

export type ExtractionResult = BatchScoreResult;

const RULE_BASED_MAX = 3;

/** Up to three distinct usable clause labels of the text, labels only. */
export function ruleBasedBatchNodes(batchText: string): ExtractionResult {
  const labels: string[] = [];
  for (const chunk of segmentUtterance(batchText)) {
    const label = chunk.label.trim();
    if (label === "" || !isUsableLabel(label) || labels.includes(label)) continue;
    labels.push(label);
    if (labels.length === RULE_BASED_MAX) break;
  }
  return { nodes: labels.map((label) => ({ label, trigger: null })), usedAI: false };
}

/** The model's nodes (calls are queued one behind the other), or the rule-based ones with the switch off. */
export function extractNodesForBatch(batchText: string, outlineText: string): Promise<ExtractionResult> {
  if (!isAiEnabled()) return Promise.resolve(ruleBasedBatchNodes(batchText));
  return batchScoreUtterances(batchText, outlineText, loadAiConfig());
}
