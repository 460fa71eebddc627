// Tako's words: expression choice, chatter while recording and the bubble text.
import { ruleLabel } from "../../text/ruleLabel";
import { tokenize } from "../../text/tokens";
import { cutTail, cutText } from "../../model/textCut";
import type { RecordingPhase } from "../../session/recording/types";

export type MascotExpression = "idle" | "listening" | "thinking" | "alert" | "success";

export const MASCOT_EXPRESSION_CLASSES: Record<MascotExpression, string> = {
  idle: "sample-idle",
  listening: "sample-listening",
  thinking: "sample-thinking",
  alert: "sample-alert",
  success: "sample-success",
};

export const MASCOT_INTERJECTIONS = ["ふむふむ...", "なるほど", "へぇ〜", "うんうん", "ほうほう", "おっ", "ふんふん"];
export const ECHO_TEMPLATES = ["{w}…ふむ", "{w}ね", "「{w}」か", "{w}か〜", "{w}、なるほど", "{w}、いいね"];
export const CHATTER_INTERVAL_MS = 6000;
export const DEFAULT_ANNOUNCEMENT_MS = 4500;

export type Rng = () => number;
const pick = <T>(list: readonly T[], rng: Rng): T => list[Math.min(list.length - 1, Math.floor(rng() * list.length))];

export function dockExpression(celebrating: boolean, phase: RecordingPhase, recording: boolean): MascotExpression {
  if (celebrating) return "success";
  if (phase === "analyzing") return "thinking";
  if (phase === "error") return "alert";
  return recording ? "listening" : "idle";
}

/** An echo of the interim text's last word, or null. */
export function echoOf(interim: string, rng: Rng = Math.random): string | null {
  const trimmed = interim.trim();
  if (trimmed.length < 6) return null;
  const tail = cutTail(trimmed, 32);
  const tokens = tokenize(tail).filter((t) => t.length >= 2);
  let word: string | null = tokens.length > 0 ? tokens[tokens.length - 1] : null;
  if (!word) {
    const label = ruleLabel(tail);
    word = label.length >= 2 && label.length <= 14 ? label : null;
  }
  if (!word) return null;
  if (word.length > 12) word = cutText(word, 12) + "…";
  return pick(ECHO_TEMPLATES, rng).replace("{w}", word);
}

/** One chatter tick: none four times in ten, else an echo or an interjection that differs from the last. */
export function nextChatter(current: string | null, interim: string, rng: Rng = Math.random): string | null {
  if (rng() < 0.4) return null;
  if (rng() < 0.55) {
    const echo = echoOf(interim, rng);
    if (echo) return echo;
  }
  const i = Math.min(MASCOT_INTERJECTIONS.length - 1, Math.floor(rng() * MASCOT_INTERJECTIONS.length));
  const word = MASCOT_INTERJECTIONS[i];
  if (word === current && MASCOT_INTERJECTIONS.length > 1) return MASCOT_INTERJECTIONS[(i + 1) % MASCOT_INTERJECTIONS.length];
  return word;
}

export type BubbleKind = "announcement" | "chatter" | "empty";

export function bubbleText(o: {
  announcement: string | null;
  recording: boolean;
  chatter: string | null;
  isEmpty: boolean;
  hasStartedRecording: boolean;
}): { text: string; kind: BubbleKind } | null {
  if (o.announcement) return { text: o.announcement, kind: "announcement" };
  if (o.recording) return o.chatter ? { text: o.chatter, kind: "chatter" } : null;
  if (o.isEmpty)
    return {
      text: o.hasStartedRecording ? "ノードはまだ。もう少し話してみる？" : "ぼく Tako。話したことを編んでいくよ",
      kind: "empty",
    };
  return null;
}
