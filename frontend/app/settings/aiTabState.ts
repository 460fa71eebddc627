// The AI tab's edit rules: what loading shows and what choosing a provider resets.
import { DEFAULT_LOCAL_MODEL, FALLBACK_LOCAL_MODEL, PROVIDER_IDS, PROVIDER_MODELS, type AiConfig, type ProviderId } from "../../ai/aiConfig";
import { ADMITTED_ENGINE_ADDRESSES, DEFAULT_LOCAL_BASE_URL, isAdmittedEngineAddress } from "../../ai/hosts";
import type { EngineStatus } from "../../ai/engine";

export function allowedProviders(dev: boolean): readonly ProviderId[] {
  return dev ? PROVIDER_IDS : ["local", "ollama", "apple"];
}

/**
 * The stored record as the tab shows it. A provider this mode does not offer falls back to the
 * local engine: the on-device model is never a fallback, since it may not exist on this system.
 */
export function loadAiEdit(stored: AiConfig, dev: boolean): AiConfig {
  const edit: AiConfig = { ...stored, apiKey: stored.apiKey ?? "", baseUrl: stored.baseUrl ? stored.baseUrl : DEFAULT_LOCAL_BASE_URL };
  if (!allowedProviders(dev).includes(stored.provider)) return chooseProvider(edit, "local");
  const list = PROVIDER_MODELS[stored.provider];
  return list.length === 0 || list.includes(stored.model) ? edit : { ...edit, model: list[0] };
}

/** The provider cards in order: the on-device model, which does not exist on this system, comes last. */
export function providerCards(dev: boolean): readonly [ProviderId, string, string][] {
  return dev
    ? [
        ["local", "ローカル", "Ollama"],
        ["claude", "クラウド", "Claude / GPT 他"],
        ["apple", "オンデバイス", "端末内のモデル"],
      ]
    : [
        ["local", "ローカル LLM", "Ollama"],
        ["apple", "オンデバイス", "端末内のモデル"],
      ];
}

/** What the on-device card says when the helper reports the model unavailable here. */
export const ON_DEVICE_MISSING = "このシステムにはオンデバイスの言語モデルがありません。ローカル LLM（Ollama）を使ってください。";

/**
 * Choosing a provider sets its default model and, for the local ones, the default address. A key
 * belongs to its service: another service shows its own key (`keyOf`), or none, never the last one's.
 */
export function chooseProvider(edit: AiConfig, provider: ProviderId, keyOf: (p: ProviderId) => string = () => ""): AiConfig {
  const model =
    provider === "local" ? DEFAULT_LOCAL_MODEL : provider === "ollama" ? FALLBACK_LOCAL_MODEL : provider === "apple" ? "system" : PROVIDER_MODELS[provider][0];
  const apiKey = provider === edit.provider ? edit.apiKey : keyOf(provider);
  const next: AiConfig = { ...edit, provider, model, apiKey };
  if (provider === "local" || provider === "ollama") next.baseUrl = DEFAULT_LOCAL_BASE_URL;
  return next;
}

/** Typing a connection address selects "ollama" but keeps the typed address. */
export function typeBaseUrl(edit: AiConfig, text: string): AiConfig {
  return { ...chooseProvider(edit, "ollama"), baseUrl: text };
}

/** Said before saving an engine address the page could never reach. */
export const ENGINE_ADDRESS_REFUSED = `この画面から接続できるのは ${ADMITTED_ENGINE_ADDRESSES.join(" と ")}（このパソコンの Ollama）だけです。`;

/** The refusal for the edit's engine address, or null when it can be used (or is not a local one). */
export function engineAddressProblem(edit: AiConfig): string | null {
  if (edit.provider !== "local" && edit.provider !== "ollama") return null;
  return isAdmittedEngineAddress(edit.baseUrl ?? "") ? null : ENGINE_ADDRESS_REFUSED;
}

export type CardGroup = "apple" | "local" | "cloud";
export function cardOf(provider: ProviderId): CardGroup {
  return provider === "apple" ? "apple" : provider === "local" || provider === "ollama" ? "local" : "cloud";
}

/** The first 6 and last 4 characters of a key longer than 8, else nothing. */
export function maskedKey(key: string): string | null {
  return key.length > 8 ? `${key.slice(0, 6)}···${key.slice(-4)}` : null;
}

/**
 * Wraps the engine start so that repeated readiness checks start it at most once; later calls
 * only report that it is still not answering.
 */
export function startOnce(ensure: () => Promise<boolean>): () => Promise<boolean> {
  let started = false;
  return () => {
    if (started) return Promise.resolve(false);
    started = true;
    return ensure();
  };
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

/**
 * The keys a dialog knows, one per service: those typed while it is open, else the stored one of
 * the stored service. `remember` keeps what the edit holds before the service changes.
 */
export function keyBook(stored: AiConfig): { remember: (edit: AiConfig) => void; keyOf: (p: ProviderId) => string } {
  const typed = new Map<ProviderId, string>();
  return {
    remember: (edit) => {
      if (cardOf(edit.provider) === "cloud") typed.set(edit.provider, edit.apiKey);
    },
    keyOf: (p) => typed.get(p) ?? (p === stored.provider && cardOf(p) === "cloud" ? (stored.apiKey ?? "") : ""),
  };
}
