// Addresses of the outside services the language-model clients talk to. They
// are configuration; tests point them at loopback servers through the seam below.

/** The local Ollama server's standard address: plain HTTP on loopback, port 11434. */
export const DEFAULT_LOCAL_BASE_URL = "http://127.0.0.1:11434";

/** The engine addresses the page's security policy admits: the loopback server by both names. */
export const ADMITTED_ENGINE_ADDRESSES = [DEFAULT_LOCAL_BASE_URL, "http://localhost:11434"] as const;

/** Whether the page may reach this engine address (one trailing "/" allowed; empty means the default). */
export function isAdmittedEngineAddress(text: string): boolean {
  const address = text.trim().replace(/\/$/, "");
  return address === "" || (ADMITTED_ENGINE_ADDRESSES as readonly string[]).includes(address);
}

export interface ServiceHosts {
  anthropic: string;
  openai: string;
  gemini: string;
  /** OpenRouter's API base (its "/api" path included). */
  openrouter: string;
  /** The local server used by probes, listing, downloads and as the default base. */
  local: string;
  /** The product's web site: model catalog, and the "HTTP-Referer" of OpenRouter calls. */
  product: string;
}

const BUILT_IN: ServiceHosts = {
  anthropic: "https://api.anthropic.com",
  openai: "https://api.openai.com",
  gemini: "https://generativelanguage.googleapis.com",
  openrouter: "https://openrouter.ai/api",
  local: DEFAULT_LOCAL_BASE_URL,
  product: "https://tessivo.app",
};

let hosts: ServiceHosts = BUILT_IN;

export function serviceHosts(): ServiceHosts {
  return hosts;
}

/** Tests only: replaces some hosts; null restores the built-in ones. */
export function setServiceHostsForTesting(partial: Partial<ServiceHosts> | null): void {
  hosts = partial ? { ...BUILT_IN, ...partial } : BUILT_IN;
}

/** The Ollama download page for this system (macOS and Linux builds differ). */
export function ollamaDownloadUrl(): string {
  const ua = typeof navigator !== "undefined" ? navigator.userAgent : "";
  return /Macintosh|Mac OS X/.test(ua) ? "https://ollama.com/download/mac" : "https://ollama.com/download/linux";
}
