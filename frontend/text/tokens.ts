// Tokens of Japanese meeting speech: runs of kanji, kana, ASCII letters and digits.

/** Words too common in speech to say anything about a topic. */
export const CONTENT_STOP_WORDS: ReadonlySet<string> = new Set([
  "それ", "これ", "あれ", "それぞれ", "ここ", "そこ", "あそこ", "いい", "よい", "すごい",
  "やばい", "大丈夫", "本当", "ほんと", "なんか", "ちょっと", "たぶん", "多分", "かなり", "結構",
  "全部", "自分", "人", "ところ", "感じ", "もの", "こと", "一回",
]);

// ー, ・ and 々 are outside every class, so they end a run.
const TOKEN_RUN = /[一-龠ぁ-んァ-ヶA-Za-z0-9]{2,}/g;
// Runs of one script inside a label part: kanji, katakana with the long-vowel mark, ASCII letters.
const SCRIPT_RUN = /[一-龠]{2,}|[ァ-ヶー]{2,}|[A-Za-z]{2,}/g;
const SIMILARITY_SPLIT = /[やとの・/\s]+/;

/** Lower-cased runs of 2 or more kanji, kana, ASCII letters or digits, in text order. */
export function tokenize(text: string): string[] {
  return Array.from(text.matchAll(TOKEN_RUN), (m) => m[0].toLowerCase());
}

/** `tokenize` without the stop words. */
export function contentTokens(text: string): string[] {
  return tokenize(text).filter((t) => !CONTENT_STOP_WORDS.has(t));
}

/** The token set that similarity compares: whole runs plus the single-script runs of each part. */
export function similarityTokens(label: string): Set<string> {
  const out = new Set(tokenize(label));
  for (const part of label.replace(/の話$/, "").split(SIMILARITY_SPLIT)) {
    for (const m of part.matchAll(SCRIPT_RUN)) out.add(m[0].toLowerCase());
  }
  return out;
}

/** Shared tokens over the larger token set, from 0 to 1; 0 when either label has no token. */
export function labelSimilarity(a: string, b: string): number {
  const ta = similarityTokens(a);
  const tb = similarityTokens(b);
  if (ta.size === 0 || tb.size === 0) return 0;
  let shared = 0;
  for (const t of ta) if (tb.has(t)) shared++;
  return shared / Math.max(ta.size, tb.size);
}
