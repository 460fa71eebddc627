// A one-token request at start-up, so the first real request does not pay the model's load time.
import { isAiEnabled, isLocalProvider, loadAiConfig, providerBaseUrl } from "./aiConfig";
import { postJson } from "./http";

export type WarmUpOutcome = "skipped" | "reached" | "unreachable";

/** Whether `warmUpLocalModel` sends anything: the switch is on and the provider is local. */
export function shouldWarmUp(): boolean {
  return isAiEnabled() && isLocalProvider(loadAiConfig().provider);
}

/**
 * Any answer, whatever its status (a 404 for a missing model included), is "reached";
 * "unreachable" means nothing answered, for the root's engine notice.
 */
export async function warmUpLocalModel(): Promise<WarmUpOutcome> {
  if (!shouldWarmUp()) return "skipped";
  const config = loadAiConfig();
  try {
    const res = await postJson(providerBaseUrl(config) + "/api/chat", {
      model: config.model,
      messages: [{ role: "user", content: "hi" }],
      stream: false,
      options: { num_predict: 1 },
    });
    // Drain the body so the connection is released.
    await res.arrayBuffer().catch(() => undefined);
    return "reached";
  } catch {
    return "unreachable";
  }
}
