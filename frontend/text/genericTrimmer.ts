// Cuts politeness, hedges and tails off a clause until a short label is left.

import { cutText } from "../model/textCut";
import { isWeakLabel } from "./labelQuality";
import { contentTokens } from "./tokens";

export const LABEL_LEAD_WORDS =
  /^(?:それぞれに|それぞれ|なんか|ちょっと|まあ|そういうのは|そういうの|この人|この|その|あの|あと|でも)\s*/;

const POLITE_ENDING = /(?:です|ます|でした|ました|している|される|しよう|できる|しています|ております|ます。|です。)$/;
const TOPIC_TAIL = /(?:について|に関して|に対して|のこと)$/;
const LEAD_CONNECTIVE =
  /^(?:そもそも|つまり|しかし|しかしながら|あるいは|または|もしくは|ただし|まとめると|要するに|とはいえ|でも|整理すると|結論は|以上を踏まえ)\s*/;
const LEADING_MARKS = /^[、。・,.\s]+/;
const TRAILING_MARKS = /[、。・,.\s]+$/;
const CHUNK_SPLIT = /[。！？!?、，]/;
const HEDGE_TAIL =
  /(?:っていうか|というか|みたいな|みたいに|かな|かも|と思う|と思った|なんだよね|だよね|ですよね|よね|けど|けれど|から|ので|よりも)[\s\S]*$/;
const CLAUSE_BREAK = /^([\s\S]+?)(?:っていうか|というか|けど|けれど|から|ので|よりも|とか|なら|でも)/;
const PARTICLE = /^([\s\S]+?)(?:は|が|を|の|で|に|へ|と|より|から)/;

/** A label is 28 units as a rule; the fallback cut adds "…" to 27. */
export const LABEL_SOFT_MAX = 28;
const PARTICLE_WINDOW = 30;
const ELLIPSIS_CUT = 27;

/** The part of the text most worth a label: content tokens first, then length, then order. */
export function bestChunk(text: string): string {
  const parts = text
    .split(CHUNK_SPLIT)
    .map((p) => p.trim())
    .filter((p) => p !== "");
  if (parts.length === 0) return text;
  let best = parts[0];
  let bestScore = -Infinity;
  let bestTokens = -1;
  for (const part of parts) {
    const tokens = contentTokens(part).length;
    const score =
      3 * tokens +
      Math.min(part.length, LABEL_SOFT_MAX) / 14 -
      (LABEL_LEAD_WORDS.test(part) ? 2 : 0) -
      (isWeakLabel(part) ? 3 : 0);
    if (score > bestScore || (score === bestScore && tokens > bestTokens)) {
      best = part;
      bestScore = score;
      bestTokens = tokens;
    }
  }
  return best;
}

/** Cuts hedges and clause tails; long texts are cut before a particle or with "…". */
export function shortenLabel(text: string): string {
  let s = text.replace(HEDGE_TAIL, "").replace(TRAILING_MARKS, "").trim();
  if (s.length <= LABEL_SOFT_MAX) return s;

  const clause = CLAUSE_BREAK.exec(s);
  if (clause && clause[1].length >= 8) s = clause[1].trim();
  if (s.length <= LABEL_SOFT_MAX) return s;

  const head = PARTICLE.exec(cutText(s, PARTICLE_WINDOW));
  if (head && head[1].length >= 6) return head[1].trim();
  return `${cutText(s, ELLIPSIS_CUT).trim()}…`;
}

/** The label the generic steps give a clause; "" when nothing is left. */
export function trimToLabel(text: string): string {
  let s = text.replace(POLITE_ENDING, "").trim();
  s = s.replace(TOPIC_TAIL, "").trim();
  s = s.replace(LEAD_CONNECTIVE, "").trim();
  s = s.replace(LEADING_MARKS, "");
  if (s === "") return "";
  return shortenLabel(bestChunk(s));
}
