// The formatter's timings and limits, the texts it shows, and the pure rules that make its banners.
import { isNoAnswer, messageOf } from "../ai/http";
import { isOnDeviceRefusal, MINUTES_REFUSAL_TEXTS } from "../ai/minutesPrompts";
import { cutTail, cutText } from "../model/textCut";

export const PASS_DELAY_MS = 4000;
export const PASS_BATCH = 3;
export const PASS_GAP_MS = 6000;
export const TAIL_CHARS = 1500;
export const PARSE_FAILED_CHARS = 120;
export const MAX_FAILURES = 3;
export const REVIEW_EVERY_PASSES = 5;
export const REVIEW_GAP_MS = 30000;
export const REVIEW_MIN_CHARS = 200;
/** The polish waits this long at most for a pass in flight, then goes on without it. */
export const POLISH_WAIT_MS = 6000;
/** A reviewed text is taken only within these ratios of the reviewed length to the current one. */
export const REVIEW_MIN_RATIO = 0.5;
export const REVIEW_MAX_RATIO = 2;
export const BANNER_MS = 5000;

export const AI_OFF_TEXT = "AI が未設定またはオフです";
export const STOPPED_AFTER_ERRORS = "リアルタイム整形を停止しました。録音停止後に最終整形を実行します。";
export const STOPPED_NO_REPLY = "AI が応答していません。録音停止後の最終整形に切替。";
export const STOPPED_REPEATING = "AI が同じ内容を繰り返しています。録音停止後の最終整形に切替。";
export const POLISH_FAILED = "最終整形に失敗しました";
export const POLISH_APPLIED = "最終整形を適用しました";
export const POLISH_DISCARDED = "最終整形を破棄しました";
export const NO_REPLACE_OP = "no replaceFull op in response";
export const UNREACHABLE_REALTIME = "AI エンジンに接続できませんでした。話した内容はそのまま残し、次の発言で整形を再試行します。";
export const UNREACHABLE_POLISH = "AI エンジンに接続できませんでした。話した内容は整形せずにそのまま残します。";

export type Failure = "error" | "empty" | "rejected";

export const STOP_TEXTS: Record<Failure, string> = {
  error: STOPPED_AFTER_ERRORS,
  empty: STOPPED_NO_REPLY,
  rejected: STOPPED_REPEATING,
};

/** The end of the minutes that travels with a realtime pass. */
export function recentMarkdownTail(minutes: string): string {
  return cutTail(minutes, TAIL_CHARS);
}

/** Said above the system's text when the model's reply is not the JSON asked for. */
export const PARSE_FAILED_SAID = "AI の返答を読み取れなかったため、議事録に反映できませんでした。続けて話すと、次の発言で整え直します。";

/** The banner text for a reply that does not parse: what happened in Japanese, then the reply's start (never half an emoji). */
export function parseFailedText(reply: string): string {
  return `${PARSE_FAILED_SAID}\nJSON parse failed: ${cutText(reply, PARSE_FAILED_CHARS)}`;
}

/** Level-2 heading lines of the minutes, trimmed, in order. */
export function topHeadings(markdown: string): string[] {
  return markdown
    .split("\n")
    .filter((line) => /^##\s/.test(line))
    .map((line) => line.trim());
}

/**
 * The banner text of a failed call. When nothing answered (no connection, time-out) the
 * request facility's own text says nothing to the user; a service that answered keeps its error.
 */
export function callErrorText(provider: string, step: "realtime" | "polish", e: unknown): string {
  const message = messageOf(e);
  if (isOnDeviceRefusal(provider, message)) return MINUTES_REFUSAL_TEXTS[step];
  if (isNoAnswer(e)) return step === "realtime" ? UNREACHABLE_REALTIME : UNREACHABLE_POLISH;
  return message;
}
