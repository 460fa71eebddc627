// The AI tab's edit rules: what loading shows and what choosing a provider resets.
import { DEFAULT_LOCAL_MODEL, FALLBACK_LOCAL_MODEL, PROVIDER_IDS, PROVIDER_MODELS, type AiConfig, type ProviderId } from "../ai/aiConfig";
import { DEFAULT_LOCAL_BASE_URL } from "../ai/hosts";
import type { EngineStatus } from "../ai/engine";

export function allowedProviders(dev: boolean): readonly ProviderId[] {
  return dev ? PROVIDER_IDS : ["apple", "local", "ollama"];
}

/** The stored record as the tab shows it. */
export function loadAiEdit(stored: AiConfig, dev: boolean): AiConfig {
  const provider = allowedProviders(dev).includes(stored.provider) ? stored.provider : "apple";
  const list = PROVIDER_MODELS[provider];
  const model = list.length === 0 || list.includes(stored.model) ? stored.model : list[0];
  return { provider, model, apiKey: stored.apiKey ?? "", baseUrl: stored.baseUrl ? stored.baseUrl : DEFAULT_LOCAL_BASE_URL };
}

/** Choosing a provider sets its default model and, for the local ones, the default address. */
export function chooseProvider(edit: AiConfig, provider: ProviderId): AiConfig {
  const model =
    provider === "local" ? DEFAULT_LOCAL_MODEL : provider === "ollama" ? FALLBACK_LOCAL_MODEL : provider === "apple" ? "system" : PROVIDER_MODELS[provider][0];
  const next: AiConfig = { ...edit, provider, model };
  if (provider === "local" || provider === "ollama") next.baseUrl = DEFAULT_LOCAL_BASE_URL;
  return next;
}

/** Typing a connection address selects "ollama" but keeps the typed address. */
export function typeBaseUrl(edit: AiConfig, text: string): AiConfig {
  return { ...chooseProvider(edit, "ollama"), baseUrl: text };
}

export type CardGroup = "apple" | "local" | "cloud";
export function cardOf(provider: ProviderId): CardGroup {
  return provider === "apple" ? "apple" : provider === "local" || provider === "ollama" ? "local" : "cloud";
}

/** The first 6 and last 4 characters of a key longer than 8, else nothing. */
export function maskedKey(key: string): string | null {
  return key.length > 8 ? `${key.slice(0, 6)}···${key.slice(-4)}` : null;
}

export interface ReadinessDeps {
  getEngineStatus: () => Promise<EngineStatus>;
  ensureEngineRunning: () => Promise<boolean>;
}

/** Running: ready; installed: start it and see; else not ready. */
export async function checkReadiness(deps: ReadinessDeps): Promise<{ ready: boolean; installed: boolean }> {
  let status: EngineStatus;
  try {
    status = await deps.getEngineStatus();
  } catch {
    return { ready: false, installed: false };
  }
  if (status.running) return { ready: true, installed: status.installed };
  if (!status.installed) return { ready: false, installed: false };
  const ready = await deps.ensureEngineRunning().catch(() => false);
  return { ready, installed: true };
}
