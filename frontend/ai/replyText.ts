// Readers of the providers' reply bodies. Each returns "" for any other shape and never throws.

function field(value: unknown, key: string): unknown {
  return value !== null && typeof value === "object" ? (value as Record<string, unknown>)[key] : undefined;
}

function first(value: unknown): unknown {
  return Array.isArray(value) && value.length > 0 ? value[0] : undefined;
}

function str(value: unknown): string {
  return typeof value === "string" ? value : "";
}

/** Anthropic Messages: the first content element when it is a text element. */
export function claudeReplyText(body: unknown): string {
  const part = first(field(body, "content"));
  return field(part, "type") === "text" ? str(field(part, "text")) : "";
}

/** The first content element's text, whatever its type (extraction and minutes calls). */
export function claudeFirstText(body: unknown): string {
  return str(field(first(field(body, "content")), "text"));
}

/** OpenAI and OpenRouter Chat Completions. */
export function openaiReplyText(body: unknown): string {
  return str(field(field(first(field(body, "choices")), "message"), "content"));
}

/** Google generateContent. */
export function geminiReplyText(body: unknown): string {
  const content = field(first(field(body, "candidates")), "content");
  return str(field(first(field(content, "parts")), "text"));
}

/** Ollama chat. */
export function ollamaReplyText(body: unknown): string {
  return str(field(field(body, "message"), "content"));
}

/** Ollama chat for extraction: the content, else the thinking text of a thinking model. */
export function ollamaExtractionText(body: unknown): string {
  const message = field(body, "message");
  const content = field(message, "content");
  if (typeof content === "string" && content !== "") return content;
  return str(field(message, "thinking"));
}
