// The local engine as every view sees it: whether it answers and whether it holds the chosen
// model. Whoever learns something (the warm-up, a batch, the wizard, the AI tab, the window
// gaining focus) reports it or asks again, so the notice, the status dot and the dialogs agree.
import { create } from "zustand";
import { DEFAULT_LOCAL_MODEL, loadAiConfig, providerBaseUrl } from "./aiConfig";
import { fetchWithin } from "./http";
import { shouldWarmUp } from "./warmUp";

export interface EngineLive {
  /** The engine answered (true), gave no answer (false), or was not asked (null). */
  reached: boolean | null;
  /** It answered without the configured model. */
  modelMissing: boolean;
}

export const useEngineState = create<EngineLive>(() => ({ reached: null, modelMissing: false }));

const PROBE_TIMEOUT_MS = 1500;
let asked = 0;

/** What a view learnt; a later answer outranks a check still on its way. */
export function reportEngine(reached: boolean | null, modelMissing = false): void {
  asked += 1;
  useEngineState.setState({ reached, modelMissing: reached === true && modelMissing });
}

/** "llama3" names the same model as the listed "llama3:latest". */
export function holdsModel(names: string[], model: string): boolean {
  return names.some((n) => n === model || n === `${model}:latest`);
}

/**
 * Asks the configured engine for its models. Without the model switch on or a local provider
 * there is no engine to speak of: the state is cleared.
 */
export async function recheckEngine(): Promise<void> {
  const mine = ++asked;
  if (!shouldWarmUp()) {
    useEngineState.setState({ reached: null, modelMissing: false });
    return;
  }
  const config = loadAiConfig();
  let next: EngineLive;
  try {
    const res = await fetchWithin(providerBaseUrl(config) + "/api/tags", { method: "GET" }, PROBE_TIMEOUT_MS);
    const body = res.ok ? ((await res.json().catch(() => null)) as { models?: unknown } | null) : null;
    const names = Array.isArray(body?.models)
      ? body.models.flatMap((m: unknown) => (m && typeof m === "object" && typeof (m as { name?: unknown }).name === "string" ? [(m as { name: string }).name] : []))
      : null;
    // An answer without a list still says the engine is there; only a list says a model is not.
    next = { reached: true, modelMissing: names !== null && !holdsModel(names, config.model || DEFAULT_LOCAL_MODEL) };
  } catch {
    next = { reached: false, modelMissing: false };
  }
  if (mine === asked) useEngineState.setState(next);
}
