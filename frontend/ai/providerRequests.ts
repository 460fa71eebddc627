// The HTTP request shapes of the four model calls for every provider but the
// on-device one: address, headers, body (fields in the services' documented
// order), the reply reader and the label of the error text.
import {
  DEFAULT_LOCAL_MODEL,
  FALLBACK_LOCAL_MODEL,
  isGemma4Model,
  providerBaseUrl,
  type AiConfig,
} from "./aiConfig";
import { serviceHosts } from "./hosts";
import { bodyJson, bodyText, postJson, redactSecret, type Headers } from "./http";
import {
  claudeFirstText,
  claudeReplyText,
  geminiReplyText,
  ollamaExtractionText,
  ollamaReplyText,
  openaiReplyText,
} from "./replyText";

/**
 * generic = callModel; text = callModel for a prompt that asks for plain text (the quips), so no
 * JSON mode is switched on; extraction, minutes and test = their own clients.
 */
export type CallKind = "generic" | "text" | "extraction" | "minutes" | "test";

export interface ModelRequest {
  url: string;
  headers: Headers;
  body: Record<string, unknown>;
  read: (body: unknown) => string;
  /** "Claude", "OpenAI", ... put before the status of a failed response. */
  errorLabel: string;
  /** Whether a failed response's body follows the status in the error text. */
  errorWithBody: boolean;
}

const TEST_BUDGET = 700;
const TEST_LOCAL_BUDGET = 900;

function chatMessages(system: string, user: string) {
  return [
    { role: "system", content: system },
    { role: "user", content: user },
  ];
}

/** Anthropic's browser-access header: the page calls the service itself, with the Origin header of the web view. */
const ANTHROPIC_BROWSER = { "anthropic-dangerous-direct-browser-access": "true" };

function claudeRequest(kind: CallKind, config: AiConfig, system: string, user: string, budget: number): ModelRequest {
  const headers: Headers = { "x-api-key": config.apiKey, "anthropic-version": "2023-06-01", ...ANTHROPIC_BROWSER };
  if (kind === "test") headers["anthropic-beta"] = "prompt-caching-2024-07-31";
  const body =
    kind === "test"
      ? {
          model: config.model,
          max_tokens: TEST_BUDGET,
          system: [{ type: "text", text: system, cache_control: { type: "ephemeral" } }],
          messages: [{ role: "user", content: user }],
        }
      : { model: config.model, max_tokens: budget, system, messages: [{ role: "user", content: user }] };
  return {
    url: serviceHosts().anthropic + "/v1/messages",
    headers,
    body,
    read: kind === "extraction" || kind === "minutes" ? claudeFirstText : claudeReplyText,
    errorLabel: "Claude",
    errorWithBody: kind === "minutes" || kind === "test",
  };
}

function openaiRequest(kind: CallKind, config: AiConfig, system: string, user: string, budget: number): ModelRequest {
  return {
    url: providerBaseUrl(config) + "/v1/chat/completions",
    headers: { Authorization: "Bearer " + config.apiKey },
    body: {
      model: config.model,
      messages: chatMessages(system, user),
      max_tokens: kind === "test" ? TEST_BUDGET : budget,
      // The service refuses JSON mode for a prompt that never mentions JSON.
      ...(kind === "text" ? {} : { response_format: { type: "json_object" } }),
    },
    read: openaiReplyText,
    errorLabel: "OpenAI",
    errorWithBody: kind === "test",
  };
}

function geminiRequest(kind: CallKind, config: AiConfig, system: string, user: string, budget: number): ModelRequest {
  // The key goes in a header, never in the address, so it cannot leak through logs of URLs.
  return {
    url: `${serviceHosts().gemini}/v1beta/models/${encodeURIComponent(config.model)}:generateContent`,
    headers: { "x-goog-api-key": config.apiKey },
    body: {
      system_instruction: { parts: [{ text: system }] },
      contents: [{ parts: [{ text: user }] }],
      generationConfig: {
        ...(kind === "text" ? {} : { responseMimeType: "application/json" }),
        maxOutputTokens: kind === "test" ? TEST_BUDGET : budget,
      },
    },
    read: geminiReplyText,
    errorLabel: "Gemini",
    errorWithBody: kind === "test",
  };
}

function openrouterRequest(kind: CallKind, config: AiConfig, system: string, user: string, budget: number): ModelRequest {
  return {
    url: providerBaseUrl(config) + "/v1/chat/completions",
    headers: { Authorization: "Bearer " + config.apiKey, "HTTP-Referer": serviceHosts().product, "X-Title": "Tessivo" },
    body: { model: config.model, messages: chatMessages(system, user), max_tokens: kind === "test" ? TEST_BUDGET : budget },
    read: openaiReplyText,
    errorLabel: "OpenRouter",
    errorWithBody: kind === "test",
  };
}

const LOCAL_DEFAULT_MODEL: Record<CallKind, string> = {
  generic: DEFAULT_LOCAL_MODEL,
  text: DEFAULT_LOCAL_MODEL,
  extraction: FALLBACK_LOCAL_MODEL,
  minutes: FALLBACK_LOCAL_MODEL,
  test: "llama3",
};

function localBody(kind: CallKind, config: AiConfig, system: string, user: string, budget: number): Record<string, unknown> {
  const model = config.model || LOCAL_DEFAULT_MODEL[kind];
  // The request form follows the model actually asked for, the default one included.
  const gemma = isGemma4Model(model);
  const messages = chatMessages(system, user);
  switch (kind) {
    case "generic":
    case "text":
      return {
        model,
        messages,
        stream: false,
        ...(gemma ? { think: false } : kind === "text" ? {} : { format: "json" }),
        options: gemma
          ? { temperature: 0.2, top_p: 0.95, top_k: 64, num_predict: budget }
          : { temperature: 0.1, num_predict: budget },
      };
    case "extraction":
      return {
        model,
        messages,
        stream: false,
        format: "json",
        ...(gemma ? { think: false } : {}),
        options: gemma
          ? { temperature: 0.1, top_p: 0.9, top_k: 32, num_predict: 400, num_ctx: 4096, repeat_penalty: 1.1 }
          : { temperature: 0.1, num_predict: 600 },
      };
    case "minutes":
      return {
        model,
        messages,
        stream: false,
        format: "json",
        ...(gemma ? { think: false } : {}),
        options: gemma
          ? { temperature: 0.1, top_p: 0.95, top_k: 64, num_predict: budget }
          : { temperature: 0.1, num_predict: budget },
      };
    case "test":
      return {
        model,
        messages,
        stream: false,
        ...(gemma ? { think: false } : { format: "json" }),
        options: gemma
          ? { temperature: 0.2, top_p: 0.95, top_k: 64, num_predict: TEST_LOCAL_BUDGET }
          : { temperature: 0.1, num_predict: TEST_LOCAL_BUDGET },
      };
  }
}

function localRequest(kind: CallKind, config: AiConfig, system: string, user: string, budget: number): ModelRequest {
  return {
    url: providerBaseUrl(config) + "/api/chat",
    headers: {},
    body: localBody(kind, config, system, user, budget),
    read: kind === "extraction" ? ollamaExtractionText : ollamaReplyText,
    errorLabel: kind === "extraction" || kind === "minutes" ? "Ollama" : "AI エンジン",
    errorWithBody: kind === "test",
  };
}

/** The request of one call; the on-device provider has none (it goes through the native command). */
export function buildModelRequest(
  kind: CallKind,
  config: AiConfig,
  system: string,
  user: string,
  budget: number,
): ModelRequest {
  switch (config.provider) {
    case "claude":
      return claudeRequest(kind, config, system, user, budget);
    case "openai":
      return openaiRequest(kind, config, system, user, budget);
    case "gemini":
      return geminiRequest(kind, config, system, user, budget);
    case "openrouter":
      return openrouterRequest(kind, config, system, user, budget);
    default:
      return localRequest(kind, config, system, user, budget);
  }
}

/** Sends the request and reads the reply text; a non-2xx status throws the request's error text. */
export async function sendModelRequest(req: ModelRequest, apiKey: string, signal?: AbortSignal): Promise<string> {
  let res: Response;
  try {
    res = await postJson(req.url, req.body, req.headers, signal);
  } catch (e) {
    throw redacted(e, apiKey);
  }
  if (!res.ok) {
    const detail = req.errorWithBody ? `: ${await bodyText(res)}` : "";
    throw new Error(redactSecret(`${req.errorLabel} ${res.status}${detail}`, apiKey));
  }
  return req.read(await bodyJson(res));
}

function redacted(e: unknown, apiKey: string): unknown {
  if (e instanceof Error && apiKey && e.message.includes(apiKey)) {
    const copy = new Error(redactSecret(e.message, apiKey));
    copy.name = e.name;
    return copy;
  }
  return e;
}
