// Words of celestial labels: the tokens similarity compares and the short moon labels.
import { cutWithEllipsis, graphemes } from "../model/textCut";

// Kanji, katakana (with the long-vowel mark) and ASCII runs, each of 2 or more; hiragana never counts.
const CELESTIAL_RUN = /[一-龠]{2,}|[ァ-ヶー]{2,}|[A-Za-z0-9]{2,}/g;
// A grapheme holding one of these is an emoji (flags are regional-indicator pairs, keycaps end in
// U+20E3) and goes whole, with its variation selector, skin tone and joiners.
const EMOJI_GRAPHEME = /[\p{Emoji_Presentation}\p{Extended_Pictographic}\p{Regional_Indicator}\u20e3]/u;
// Selectors and joiners mean nothing without the emoji they belonged to.
const EMOJI_GLUE = /[\ufe0e\ufe0f\u200d]/gu;

function withoutEmoji(text: string): string {
  return graphemes(text)
    .filter((g) => !EMOJI_GRAPHEME.test(g))
    .join("")
    .replace(EMOJI_GLUE, "");
}

export const MOON_LABEL_MAX = 10;

/** Lower-cased runs of 2 or more kanji, katakana or ASCII letters and digits. */
export function celestialTokens(text: string): string[] {
  return Array.from(text.matchAll(CELESTIAL_RUN), (m) => m[0].toLowerCase());
}

/** Shared tokens over all tokens of both texts; 0 when neither has any. */
export function jaccardSimilarity(a: string, b: string): number {
  const setA = new Set(celestialTokens(a));
  const setB = new Set(celestialTokens(b));
  if (setA.size === 0 && setB.size === 0) return 0;
  let shared = 0;
  for (const t of setA) if (setB.has(t)) shared++;
  return shared / (setA.size + setB.size - shared);
}

/** Emoji removed, trimmed, at most 10 characters (9 and "…" when longer). */
export function shortenMoonLabel(text: string): string {
  return cutWithEllipsis(withoutEmoji(text).trim(), MOON_LABEL_MAX);
}
