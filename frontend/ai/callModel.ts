// The generic client (board titles, quips, knowledge cards) and the minutes client.
import type { AiConfig } from "./aiConfig";
import { appleGenerate } from "./appleLlm";
import { buildModelRequest, sendModelRequest } from "./providerRequests";

/** One model call; resolves with the reply text ("" when it has none), throws on HTTP failure. */
export async function callModel(
  config: AiConfig,
  system: string,
  user: string,
  maxTokens: number,
  signal?: AbortSignal,
): Promise<string> {
  if (config.provider === "apple") return appleGenerate(system, user, signal);
  return sendModelRequest(buildModelRequest("generic", config, system, user, maxTokens), config.apiKey, signal);
}

/** As callModel, for a prompt that asks for plain text: no JSON mode in the request. */
export async function callTextModel(config: AiConfig, system: string, user: string, maxTokens: number): Promise<string> {
  if (config.provider === "apple") return appleGenerate(system, user);
  return sendModelRequest(buildModelRequest("text", config, system, user, maxTokens), config.apiKey);
}

/** The minutes board's call; no abort (its time limit is raced by the caller, see minutesCall). */
export async function callMinutesModel(config: AiConfig, system: string, user: string, maxTokens: number): Promise<string> {
  if (config.provider === "apple") return appleGenerate(system, user);
  return sendModelRequest(buildModelRequest("minutes", config, system, user, maxTokens), config.apiKey);
}
