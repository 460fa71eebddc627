// The node-extraction call of the live pipeline: serialised, time-limited,
// retried for slow providers, and paused after repeated failures.
import { isSlowProvider, type AiConfig } from "./aiConfig";
import { appleGenerate } from "./appleLlm";
import { EXTRACTION_PROMPT } from "./debugPrompts";
import { parseExtractionReply, type ExtractedNode } from "./extractionParser";
import { isNoAnswer, messageOf, sleep, withTimeout } from "./http";
import { buildModelRequest, sendModelRequest } from "./providerRequests";

export interface BatchScoreResult {
  nodes: ExtractedNode[];
  usedAI: boolean;
  aiError?: string;
  /** Whether the service answered at all (a failed status counts); false after a network failure or a time-out. */
  answered: boolean;
}

const EXTRACTION_BUDGET = 200;
const RETRY_PAUSE_MS = 500;
const FAILURE_PAUSE_MS = 5000;

// The last extraction call, so the next one starts only after it settled.
let extractionChain: Promise<unknown> = Promise.resolve();
let consecutiveFailures = 0;

/** Tests only: a fresh chain and failure count. */
export function resetExtractionStateForTesting(): void {
  extractionChain = Promise.resolve();
  consecutiveFailures = 0;
}

export function extractionLimits(provider: string): { timeoutMs: number; attempts: number } {
  if (isSlowProvider(provider)) return { timeoutMs: 45000, attempts: 2 };
  if (provider === "openrouter") return { timeoutMs: 25000, attempts: 1 };
  return { timeoutMs: 10000, attempts: 1 };
}

export function extractionUserText(batchText: string, treeText: string): string {
  return "現在のツリー:\n" + treeText + "\n\n発言:「" + batchText + "」";
}

/** One extraction request (budget 200, not abortable). */
export async function callExtractionModel(config: AiConfig, user: string, system: string): Promise<string> {
  if (config.provider === "apple") return appleGenerate(system, user);
  return sendModelRequest(buildModelRequest("extraction", config, system, user, EXTRACTION_BUDGET), config.apiKey);
}

/**
 * Extracts node candidates from one batch. Never rejects: a failure gives no nodes,
 * `usedAI` false and the error's text. At most one extraction request is in flight.
 */
export function batchScoreUtterances(batchText: string, treeText: string, config: AiConfig): Promise<BatchScoreResult> {
  const run = extractionChain.then(
    () => scoreBatch(batchText, treeText, config),
    () => scoreBatch(batchText, treeText, config),
  );
  extractionChain = run;
  return run;
}

async function scoreBatch(batchText: string, treeText: string, config: AiConfig): Promise<BatchScoreResult> {
  if (consecutiveFailures >= 2) {
    await sleep(FAILURE_PAUSE_MS);
    consecutiveFailures = 0;
  }
  try {
    const reply = await attemptExtraction(config, extractionUserText(batchText, treeText));
    const nodes = parseExtractionReply(reply, batchText);
    consecutiveFailures = 0;
    return { nodes, usedAI: true, answered: true };
  } catch (e) {
    consecutiveFailures += 1;
    return { nodes: [], usedAI: false, aiError: messageOf(e), answered: !isNoAnswer(e) };
  }
}

async function attemptExtraction(config: AiConfig, user: string): Promise<string> {
  const { timeoutMs, attempts } = extractionLimits(config.provider);
  let lastError: unknown = null;
  for (let i = 0; i < attempts; i++) {
    try {
      const reply = await withTimeout(
        callExtractionModel(config, user, EXTRACTION_PROMPT),
        timeoutMs,
        `batchScoreUtterances timeout after ${timeoutMs}ms`,
      );
      if (reply.trim() !== "") return reply;
    } catch (e) {
      lastError = e;
      if (i < attempts - 1) await sleep(RETRY_PAUSE_MS);
    }
  }
  if (lastError !== null) throw lastError;
  throw new Error("batchScore: empty response");
}
