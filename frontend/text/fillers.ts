// Fillers and empty phrases of spoken Japanese.

/** Leading fillers, removed in this order: one match of the first pattern, then one of the second. */
export const LEADING_FILLERS: readonly [RegExp, RegExp] = [
  /^(?:えーと|えー|あの|あのー|まあ|そのー|その|えっと|うーん|ちょっと待って|ええと)\s*/,
  /^(?:はい|えー|えっと|あの|その|うーん|まあ)[、。\s]+/,
];

/** A whole text that is only a filler, an acknowledgement or a greeting. */
export const FILLER_ONLY_PATTERN =
  /^(?:はい|えー|えーと|えっと|あの|あのー|その|そのー|うーん|うん|はいはい|ええ|そうですね|なるほど|たしかに|まあ|了解(?:です)?|オッケー(?:です)?|OK|うーんと|わかりました|完璧|大丈夫(?:です)?|お疲れ様?(?:です|さまです)?|ありがとう(?:ございます|ございました)?|失礼します|よろしくお願いし(?:ます)?|お願いします|以上です|以上になります|そんな感じです(?:ね)?|じゃあそんな感じで|お疲れ様でした)[、。…!\s]*$/i;

/** The text without its leading fillers, trimmed. */
export function stripFillers(text: string): string {
  return text.replace(LEADING_FILLERS[0], "").replace(LEADING_FILLERS[1], "").trim();
}

/** False for filler-only and near-empty texts. */
export function isMeaningfulUtterance(text: string): boolean {
  const s = stripFillers(text);
  if (s === "") return false;
  if (FILLER_ONLY_PATTERN.test(s)) return false;
  if (s.length <= 2 && !/[一-龠A-Za-z0-9]/.test(s)) return false;
  return true;
}
