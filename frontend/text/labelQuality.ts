// Whether a label says enough to be worth a node.

import { stripFillers } from "./fillers";
import { CONTENT_STOP_WORDS, contentTokens, tokenize } from "./tokens";

/** Phrases that never make a label; each must cover the whole (punctuation-free) label. */
export const WEAK_PHRASE_PATTERNS: readonly RegExp[] = [
  /^(?:はい|もう|ね|ねえ|ねぇ|そう|うん|まあ|なんか|ちょっと)+(?:です|ですね|ですか)?[、。…!?\s]*$/,
  /^(?:こんな感じ|そんな感じ|あんな感じ|いろいろ|色々|なんかあるかな|あるかな|なんだろう|どうかな)(?:です|ですね|ですか)?(?:もう|ね)?[、。…!?\s]*$/,
  /^[ぁ-ん一-龠A-Za-z0-9]{2,}(?:しゃべって|喋って|してて|やってて|なってて|食べて|行って|来て)[、。…\s]*$/,
  /^(?:です|ます|でした|ました)(?:ね|か)?[、。…!?\s]*$/,
  /^(?:あと|それで|そして|また|でも|ただ|つまり|要するに|ということで)$/,
];

export const VAGUE_START_PATTERN =
  /^(?:方|それ|これ|あれ|その方|こっち|そっち|どっち|こういう|そういう|こんな|そんな|加えて|やるなんて|あるんで|いわゆる|その件)/;
export const HEDGE_END_PATTERN =
  /(?:じゃないですか|ですよね|よね|かな|かも|と思う|感じ|みたい|なんて|だけ|だけど|考えると|というと|逆に言うと|こっち|そっち|であっても|より|ように|途中|よろしくお願いし|よろしくお願いします|お願いし|お願いします|以上です|になります)$/;

const BARE_WORDS = new Set(["はい", "いい", "そう", "それ", "これ", "あれ", "大丈夫", "なんか", "ちょっと"]);
const SETTLED = /決め|進め|確定|採用|方針で|に絞る|に集中|を優先|で進める/;
const PROBLEM = /問題|懸念|リスク|課題|ネック|無理|制約|負債/;
const HIRAGANA_PREFERENCE = /^[ぁ-ん]{2,}(?:の方が良さそう|が良さそう|は安い)$/;
/** The endings of the label templates: a label in one of these frames is kept. */
const TEMPLATE_ENDINGS = [
  "が良さそう", "は安い", "が気になる", "が入った話", "というイメージ", "だけのイメージ", "できるイメージ",
  "低コスト", "心に影響する", "を希望する", "が重要", "しかない", "がない", "が未解消", "不安がある",
  "を優先したい", "は後回しでよい", "を先に入れたい", "を揃えたい", "が分かりづらい", "が分からない",
  "を減らしたい", "をまとめたい", "しやすくしたい", "やすくしたい", "を避けたい", "が育ってほしい",
  "を評価したい", "開発案", "では無理", "優先候補",
];
const SCRIPT_OR_NUMBER_RUN = /[一-龠]{2,}|[ァ-ヶー]{2,}|[A-Za-z]{2,}|[0-9]+/g;
const ONLY_KANJI_KATAKANA = /^[一-龠ァ-ヶー]{4,}$/;

/** The label as the checks see it: fillers off, punctuation and white space removed. */
function normalized(label: string): string {
  return stripFillers(label).replace(/[、。・,.\s]+/g, "");
}

/** True when the label has content enough to show as a node. */
export function isUsableLabel(label: string): boolean {
  const s = normalized(label);
  if (s.length <= 2) return false;
  if (BARE_WORDS.has(s)) return false;
  if (WEAK_PHRASE_PATTERNS.some((p) => p.test(s))) return false;
  if (/^(?:はい|ね|もう|ねぇ)/.test(s)) return false;
  if (/(?:ですね|ですよね|もう)$/.test(s)) return false;
  if (contentTokens(s).length === 0 && s.length < 6) return false;
  return true;
}

/** True when the label is too vague to keep. */
export function isWeakLabel(label: string): boolean {
  const s = normalized(label);
  if (s === "") return true;
  if (s.endsWith("ましょう") && tokenize(s).length >= 1) return false;
  if (SETTLED.test(s)) return false;
  if (PROBLEM.test(s)) return false;
  for (const suffix of ["が良さそう", "は安い"]) {
    if (s.endsWith(suffix) && CONTENT_STOP_WORDS.has(s.slice(0, -suffix.length).toLowerCase())) return true;
  }
  if (HIRAGANA_PREFERENCE.test(s)) return true;
  if (s.endsWith("の話")) {
    const parts = s.slice(0, -"の話".length).split(/[やと・/]/).filter((p) => p !== "");
    return parts.length < 2 && contentTokens(s).length < 2;
  }
  if (s.endsWith("帰る話")) return false;
  if (TEMPLATE_ENDINGS.some((e) => s.endsWith(e))) return false;

  if (ONLY_KANJI_KATAKANA.test(s)) return false;
  const n = contentTokens(s).length;
  const a = s.match(SCRIPT_OR_NUMBER_RUN)?.length ?? 0;
  if (n === 0 && a === 0 && s.length < 12) return true;
  if (n <= 1 && a <= 1 && s.length < 8) return true;
  if (s.endsWith("改善対象") && n <= 2) return true;
  if (VAGUE_START_PATTERN.test(s)) return true;
  if (HEDGE_END_PATTERN.test(s) && n <= 2) return true;
  if (s.endsWith("方がいい") && n <= 2) return true;
  if (s.endsWith("しないよ") && n <= 2) return true;
  return false;
}
