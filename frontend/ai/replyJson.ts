// Lenient reading of model replies: code fences removed, emoji values checked.
import { cutText } from "../model/textCut";

/** Removes every "```json" opener (with its newline) and every bare "```" (with the newline before it); trims. */
export function stripCodeFences(text: string): string {
  return text.replace(/```json\n?/g, "").replace(/\n?```/g, "").trim();
}

/** JSON.parse that gives undefined instead of throwing. */
export function tryParseJson(text: string): unknown {
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

/** The greedy span from the first `open` to the last `close`, parsed; undefined when absent or broken. */
export function parseSpan(text: string, open: string, close: string): unknown {
  const start = text.indexOf(open);
  const end = text.lastIndexOf(close);
  if (start < 0 || end <= start) return undefined;
  return tryParseJson(text.slice(start, end + 1));
}

export function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

const EMOJI_START = /^\p{Emoji}/u;

/** The first two UTF-16 units of a value that starts with an emoji character (digits, "#" and "*" count), else undefined. */
export function leadingEmoji(value: unknown): string | undefined {
  if (typeof value !== "string" || !EMOJI_START.test(value)) return undefined;
  const cut = cutText(value, 2);
  return cut === "" ? undefined : cut;
}
