// Phrases a speech model invents on silence or noise; a text that is only one of them is dropped.

const PHRASES = [
  "ご視聴ありがとうございました",
  "チャンネル登録よろしくお願いします",
  "字幕は自動生成されています",
  "ご覧いただきありがとうございます",
  "ありがとうございました",
  "お疲れ様でした",
  "以上です",
  "以上になります",
  "翻訳.*字幕",
  "subtitles? by",
  "thank you for watching",
  "please subscribe",
];

/** The whole text, ignoring case: one phrase, then only "。", "、", "!", "…" and white space. */
export const HALLUCINATION_PATTERN = new RegExp(`^(?:${PHRASES.join("|")})[。、!…\\s]*$`, "iu");

export function isHallucination(text: string): boolean {
  return HALLUCINATION_PATTERN.test(text);
}
