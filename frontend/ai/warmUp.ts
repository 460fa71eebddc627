// A one-token request at start-up, so the first real request does not pay the model's load time.
import { isAiEnabled, isLocalProvider, loadAiConfig, providerBaseUrl } from "./aiConfig";
import { postJson } from "./http";

/** "model-missing": the server answered that it lacks the configured model. */
export type WarmUpOutcome = "skipped" | "reached" | "model-missing" | "unreachable";

/** Whether `warmUpLocalModel` sends anything: the switch is on and the provider is local. */
export function shouldWarmUp(): boolean {
  return isAiEnabled() && isLocalProvider(loadAiConfig().provider);
}

/**
 * Any answer reaches the engine; a 404 is Ollama's answer for a model it does not hold, which the
 * root's engine notice names. "unreachable" means nothing answered.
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
    return res.status === 404 ? "model-missing" : "reached";
  } catch {
    return "unreachable";
  }
}
