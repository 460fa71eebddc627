// The announcements the root raises through Tako, and the screen-reader status line.
import type { GraphNode } from "../model/types";
import { stopSummaryText } from "../session/recording/stopLabels";
import type { RecordingPhase } from "../session/recording/types";

export interface Announcement {
  id: string;
  text: string;
  durationMs: number;
  multiline?: boolean;
}

const SILENCE_TEMPLATES = ["今は「{label}」の話、合ってる？", "「{label}」について話してたよね…続ける？", "「{label}」、もう一段深掘りする？"];

export function silencePromptAnnouncement(label: string, now = Date.now(), rng: () => number = Math.random): Announcement {
  const t = SILENCE_TEMPLATES[Math.min(2, Math.floor(rng() * 3))];
  return { id: `silence-prompt-${now}`, text: t.split("{label}").join(label), durationMs: 5500, multiline: true };
}

export function stopSummaryAnnouncement(nodes: readonly GraphNode[], now = Date.now()): Announcement | null {
  const text = stopSummaryText(nodes);
  return text ? { id: `summary-${now}`, text, durationMs: 7000, multiline: true } : null;
}

export function speechErrorAnnouncement(error: string, now = Date.now()): Announcement {
  const text = /拒否|許可/.test(error) ? `ちょっと聞こえない…マイクの許可を確認してね（${error}）` : `ちょっと聞こえない…${error}`;
  return { id: `stt-error-${now}`, text, durationMs: 6000, multiline: true };
}

/** Whether a model error is about credentials, so the notice offers the settings. */
export function mentionsApiKey(error: string): boolean {
  return /API|キー|401|403/.test(error);
}

export function screenReaderStatus(o: {
  recordingError: string | null;
  modelError: string | null;
  engineUnreachable: boolean;
  phase: RecordingPhase;
}): string {
  if (o.recordingError) return `録音エラー: ${o.recordingError}`;
  if (o.modelError) return `AI エラー: ${o.modelError}`;
  if (o.engineUnreachable) return "AI エンジンに接続できません。";
  if (o.phase === "listening") return "録音を開始しました。聴いています。";
  if (o.phase === "analyzing") return "録音を停止しました。内容を整理中です。";
  return "録音していません。";
}
