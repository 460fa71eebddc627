// The language-model configuration record, the AI switch and the user context,
// kept through the settings layer. The API key travels with the record in memory
// only: the settings layer keeps it in the system's credential storage.
import { readSetting, removeSetting, writeSetting } from "../settings/settingsStore";
import { DEFAULT_LOCAL_BASE_URL, serviceHosts } from "./hosts";

export type ProviderId = "local" | "ollama" | "apple" | "claude" | "openai" | "gemini" | "openrouter";

export interface AiConfig {
  provider: ProviderId;
  model: string;
  apiKey: string;
  /** Written only for "local" and "ollama". */
  baseUrl?: string;
}

export const DEFAULT_LOCAL_MODEL = "gemma4:e4b";
/** The local model of the extraction and minutes clients when the record names none. */
export const FALLBACK_LOCAL_MODEL = "qwen2.5:7b";

export const DEFAULT_AI_CONFIG: AiConfig = {
  provider: "local",
  model: DEFAULT_LOCAL_MODEL,
  apiKey: "",
  baseUrl: DEFAULT_LOCAL_BASE_URL,
};

/** Model lists by provider; an empty list means a free model name. */
export const PROVIDER_MODELS: Record<ProviderId, readonly string[]> = {
  local: [],
  ollama: [],
  apple: ["system"],
  claude: ["claude-haiku-4-5", "claude-sonnet-4-6", "claude-opus-4-6"],
  openai: ["gpt-4o-mini", "gpt-4o", "gpt-4.1-mini"],
  gemini: ["gemini-2.5-flash", "gemini-2.5-pro", "gemini-1.5-flash"],
  openrouter: [
    "google/gemma-4-26b-a4b-it:free",
    "qwen/qwen3-next-80b-a3b-instruct:free",
    "meta-llama/llama-3.3-70b-instruct:free",
    "openai/gpt-oss-120b:free",
    "z-ai/glm-4.5-air:free",
    "google/gemma-3-27b-it:free",
  ],
};

export const PROVIDER_IDS = Object.keys(PROVIDER_MODELS) as ProviderId[];
export const CLOUD_PROVIDER_IDS: readonly ProviderId[] = ["claude", "openai", "gemini", "openrouter"];

export const AI_CONFIG_KEY = "tessivo_ai_config";
export const AI_ENABLED_KEY = "tessivo_ai_enabled";
export const USER_CONTEXT_KEY = "tessivo_ai_user_context";
export const LEGACY_ANTHROPIC_KEY = "anthropic_api_key";

export function isProviderId(value: unknown): value is ProviderId {
  return typeof value === "string" && Object.prototype.hasOwnProperty.call(PROVIDER_MODELS, value);
}

export function isLocalProvider(provider: string): boolean {
  return provider === "local" || provider === "ollama";
}

/** Providers that get the long extraction time-out and a second attempt. */
export function isSlowProvider(provider: string): boolean {
  return provider === "ollama" || provider === "local" || provider === "apple";
}

/** "gemma", an optional "-" or "_", then "4", anywhere and in any case. */
export function isGemma4Model(model: string): boolean {
  return /gemma[-_]?4/i.test(model);
}

/**
 * The configuration every client uses, never empty: the stored record (an unknown
 * model of a listed provider replaced by the list's first), else a legacy Claude
 * key, else the default. A record naming an unknown provider cannot be served and
 * reads as the default.
 */
export function loadAiConfig(): AiConfig {
  const stored = readSetting(AI_CONFIG_KEY);
  if (stored && typeof stored === "object" && !Array.isArray(stored)) {
    const rec = stored as Record<string, unknown>;
    if (isProviderId(rec.provider)) {
      const provider = rec.provider;
      const list = PROVIDER_MODELS[provider];
      const storedModel = typeof rec.model === "string" ? rec.model : "";
      const model = list.length > 0 && !list.includes(storedModel) ? list[0] : storedModel;
      const config: AiConfig = { provider, model, apiKey: typeof rec.apiKey === "string" ? rec.apiKey : "" };
      if (typeof rec.baseUrl === "string") config.baseUrl = rec.baseUrl;
      return config;
    }
    return { ...DEFAULT_AI_CONFIG };
  }
  const legacy = readSetting(LEGACY_ANTHROPIC_KEY);
  if (typeof legacy === "string" && legacy !== "") {
    return { provider: "claude", model: "claude-haiku-4-5", apiKey: legacy };
  }
  return { ...DEFAULT_AI_CONFIG };
}

/** Stores the record as a sensitive value (its key in the credential storage) and drops legacy copies. */
export async function saveAiConfig(config: AiConfig): Promise<void> {
  const record: AiConfig = { provider: config.provider, model: config.model, apiKey: config.apiKey.trim() };
  if (isLocalProvider(config.provider) && config.baseUrl !== undefined) {
    const base = acceptedBaseUrl(config.baseUrl);
    if (base !== null) record.baseUrl = config.baseUrl.trim();
  }
  for (const key of [AI_CONFIG_KEY, LEGACY_ANTHROPIC_KEY]) {
    try {
      localStorage.removeItem(key);
    } catch {
      // storage unavailable: nothing to remove
    }
  }
  await writeSetting(AI_CONFIG_KEY, record, { sensitive: true });
  await removeSetting(LEGACY_ANTHROPIC_KEY);
}

/** On unless a stored false turns it off. */
export function isAiEnabled(): boolean {
  return readSetting(AI_ENABLED_KEY) !== false;
}

export async function setAiEnabled(enabled: boolean): Promise<void> {
  await writeSetting(AI_ENABLED_KEY, enabled);
}

export function loadUserContext(): string {
  const value = readSetting(USER_CONTEXT_KEY);
  return typeof value === "string" ? value : "";
}

export async function saveUserContext(text: string): Promise<void> {
  await writeSetting(USER_CONTEXT_KEY, text);
}

/** The trimmed address when it is an http or https address, else null. */
export function acceptedBaseUrl(raw: string): string | null {
  const text = raw.trim();
  if (text === "") return null;
  try {
    const url = new URL(text);
    return url.protocol === "http:" || url.protocol === "https:" ? text : null;
  } catch {
    return null;
  }
}

/** A configured base with one trailing "/" removed, or the fallback when it is unset or not http(s). */
export function baseOrDefault(baseUrl: string | undefined, fallback: string): string {
  const accepted = baseUrl === undefined ? null : acceptedBaseUrl(baseUrl);
  if (accepted === null) return fallback;
  return accepted.endsWith("/") ? accepted.slice(0, -1) : accepted;
}

/** Base address of a call for the providers that take one from the record. */
export function providerBaseUrl(config: AiConfig): string {
  const hosts = serviceHosts();
  switch (config.provider) {
    case "openai":
      return baseOrDefault(config.baseUrl, hosts.openai);
    case "openrouter":
      return baseOrDefault(config.baseUrl, hosts.openrouter);
    case "claude":
      return hosts.anthropic;
    case "gemini":
      return hosts.gemini;
    default:
      return baseOrDefault(config.baseUrl, hosts.local);
  }
}
