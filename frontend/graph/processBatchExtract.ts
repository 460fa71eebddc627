// The nodes of one batch: asked of the language model, or cut from the text by
// the rule-based analysis when the model is switched off or could not give them.
import { isAiEnabled, isLocalProvider, loadAiConfig } from "../ai/aiConfig";
import { batchScoreUtterances } from "../ai/extraction";
import type { ExtractionResult } from "../session/recording/types";
import { isUsableLabel, segmentUtterance } from "../text";

export type { ExtractionResult };

const RULE_BASED_MAX = 3;

export const ENGINE_UNREACHABLE_NOTICE = "AI エンジンに接続できませんでした。AI なしでグラフを続けます。";

/** The notice for a failed call: the service's own error only when it answered (a status says what to fix). */
export function fallbackNotice(error: string, answered: boolean): string {
  if (!answered) return ENGINE_UNREACHABLE_NOTICE;
  return `AI エンジンが応答できませんでした（${error}）。AI なしでグラフを続けます。`;
}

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

/**
 * The model's nodes (calls are queued one behind the other), or the rule-based ones with
 * the switch off. A failed call gives the rule-based nodes too, so the board keeps
 * growing while the engine is away.
 */
export async function extractNodesForBatch(batchText: string, outlineText: string): Promise<ExtractionResult> {
  if (!isAiEnabled()) return ruleBasedBatchNodes(batchText);
  const config = loadAiConfig();
  const result = await batchScoreUtterances(batchText, outlineText, config);
  const engine = isLocalProvider(config.provider) ? { engineAnswered: result.answered } : {};
  if (result.aiError === undefined) return { nodes: result.nodes, usedAI: result.usedAI, ...engine };
  return { ...ruleBasedBatchNodes(batchText), aiError: fallbackNotice(result.aiError, result.answered), ...engine };
}
