// Token budgets and time limits of the three minutes calls, and the timed call itself.
import type { AiConfig } from "./aiConfig";
import { callMinutesModel } from "./callModel";
import { withTimeout } from "./http";
import { minutesSystemText, type MinutesPromptId } from "./minutesPrompts";

export type MinutesStep = "realtime" | "review" | "polish";

interface StepLimits {
  promptId: MinutesPromptId;
  /** Name in the time-out text. */
  timeoutName: string;
  // [ollama, apple, others]; "ollama" is that id alone, "local" takes the others' values.
  budget: [number, number, number];
  timeoutMs: [number, number, number];
}

const STEPS: Record<MinutesStep, StepLimits> = {
  realtime: { promptId: "transcriptRealtime", timeoutName: "formatTranscript", budget: [800, 800, 600], timeoutMs: [20000, 30000, 15000] },
  review: { promptId: "transcriptReview", timeoutName: "reviewTranscript", budget: [2000, 1800, 1500], timeoutMs: [30000, 25000, 18000] },
  polish: { promptId: "transcriptFinalPolish", timeoutName: "polishTranscript", budget: [3000, 2400, 2000], timeoutMs: [60000, 45000, 30000] },
};

function column(provider: string): 0 | 1 | 2 {
  return provider === "ollama" ? 0 : provider === "apple" ? 1 : 2;
}

export function minutesLimits(step: MinutesStep, provider: string): { maxTokens: number; timeoutMs: number } {
  const s = STEPS[step];
  const c = column(provider);
  return { maxTokens: s.budget[c], timeoutMs: s.timeoutMs[c] };
}

/**
 * One minutes call with the step's prompt (overrides included), budget and time limit.
 * A late reply is dropped; the time-out rejects with "formatTranscript timeout after {ms}ms" and the like.
 */
export function runMinutesCall(config: AiConfig, step: MinutesStep, userText: string): Promise<string> {
  const { maxTokens, timeoutMs } = minutesLimits(step, config.provider);
  const system = minutesSystemText(config.provider, STEPS[step].promptId);
  return withTimeout(
    callMinutesModel(config, system, userText, maxTokens),
    timeoutMs,
    `${STEPS[step].timeoutName} timeout after ${timeoutMs}ms`,
  );
}
