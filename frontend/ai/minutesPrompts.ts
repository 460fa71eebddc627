// The minutes board's prompts, user texts and the reading of its replies into operations.
import { APPLE_MINUTES_PREFACE } from "./debugPrompts";
import { getTranscriptFinalPolishPrompt, getTranscriptRealtimePrompt, getTranscriptReviewPrompt } from "./promptStore";
import { isRecord, stripCodeFences, tryParseJson } from "./replyJson";

export type MinutesPromptId = "transcriptRealtime" | "transcriptReview" | "transcriptFinalPolish";

export interface MinutesOperation {
  type: "append" | "replaceFull";
  markdown: string;
}

const PROMPT_READERS: Record<MinutesPromptId, () => string> = {
  transcriptRealtime: getTranscriptRealtimePrompt,
  transcriptReview: getTranscriptReviewPrompt,
  transcriptFinalPolish: getTranscriptFinalPolishPrompt,
};

/** The step's prompt (override included); the on-device model gets its preface first. */
export function minutesSystemText(provider: string, promptId: MinutesPromptId): string {
  const prompt = PROMPT_READERS[promptId]();
  return provider === "apple" ? APPLE_MINUTES_PREFACE + "\n\n" + prompt : prompt;
}

export function realtimeUserText(current: string, newSegs: string, headings: readonly string[]): string {
  return JSON.stringify({ current, new_segs: newSegs, headings });
}

export function reviewUserText(current: string): string {
  return JSON.stringify({ current });
}

export function polishUserText(current: string, rawTail: string): string {
  return JSON.stringify({ current, raw_tail: rawTail });
}

/** Literal "\n" and "\t" pairs become line breaks and tabs (runs of 3+ line breaks become 2), only when the text has them. */
export function unescapeMarkdown(text: string): string {
  if (!/\\[nt]/.test(text)) return text;
  return text
    .replace(/\\n/g, "\n")
    .replace(/\\t/g, "\t")
    .replace(/\n{3,}/g, "\n\n");
}

/** Appends with non-blank text and every replaceFull with a string text, in order. */
export function normalizeOps(raw: readonly unknown[]): MinutesOperation[] {
  const out: MinutesOperation[] = [];
  for (const el of raw) {
    if (!isRecord(el) || typeof el.markdown !== "string") continue;
    if (el.type === "append" && el.markdown.trim() !== "") {
      out.push({ type: "append", markdown: unescapeMarkdown(el.markdown) });
    } else if (el.type === "replaceFull") {
      out.push({ type: "replaceFull", markdown: unescapeMarkdown(el.markdown) });
    }
  }
  return out;
}

/** The operations of a minutes reply, or null when it does not parse into any known shape. */
export function parseMinutesOps(reply: string): MinutesOperation[] | null {
  let text = stripCodeFences(reply);
  const starts = [text.indexOf("{"), text.indexOf("[")].filter((i) => i >= 0);
  if (starts.length > 0) text = text.slice(Math.min(...starts));
  const parsed = tryParseJson(text);
  if (Array.isArray(parsed)) return normalizeOps(parsed);
  if (!isRecord(parsed)) return null;
  if (Array.isArray(parsed.operations)) return normalizeOps(parsed.operations);
  if (typeof parsed.type === "string" && typeof parsed.markdown === "string") return normalizeOps([parsed]);
  return null;
}

/** An on-device model's guardrail refusal, told apart from other errors by its text. */
export function isOnDeviceRefusal(provider: string, errorText: string): boolean {
  return provider === "apple" && /guardrail|sensitive|unsafe/i.test(errorText);
}

export const MINUTES_REFUSAL_TEXTS = {
  realtime: "AI が整形を拒否しました (生発話のまま保持)",
  review: "AI が見直しを拒否しました",
  polish: "AI が整形を拒否しました (元の内容を保持)",
} as const;
