// Cuts an utterance into clauses and makes each a labelled chunk.

import { isMeaningfulUtterance, stripFillers } from "./fillers";
import { isUsableLabel, isWeakLabel } from "./labelQuality";
import { ruleLabel } from "./ruleLabel";
import { ruleTrigger, type Trigger } from "./triggers";

export interface Chunk {
  text: string;
  trigger: Trigger | null;
  label: string;
}

export const MAX_CHUNKS = 5;

const SENTENCE_BREAK =
  /(?<=[。！？\n])|(?=しかし|しかしながら|ただし|でも|とはいえ|一方で|あるいは|または|もしくは|そもそも|つまり|要するに|まとめると|結論は|整理すると|それと|そして|なので|だから|一旦|次に|逆に|加えて|最近|あと|また)/;
const LONG_SENTENCE_BREAK =
  /(?<=ですか|ですよね|だよね|ですね|ますね|らしいね|いいね|感じ|と思う|と思った|すると|なので|だから|から)/;
const COMMA_BREAK = /(?<=[、，])/;
const CLAUSE_COMMA = /(?<=て|で|が|けど|ので|から|し|ため|として|つつ)、/;
const LONG_SENTENCE = 80;
const LONG_PIECE = 22;
const SHORT_PIECE = 3;

const pieces = (text: string, at: RegExp) =>
  text
    .split(at)
    .map((p) => p.trim())
    .filter((p) => p !== "");

function splitLongPiece(piece: string): string[] {
  if (piece.length < LONG_PIECE) return [piece];
  const byComma = pieces(piece, COMMA_BREAK);
  return byComma.length > 1 ? byComma : pieces(piece, CLAUSE_COMMA);
}

/** The clauses of an utterance, before they are judged. */
export function splitClauses(text: string): string[] {
  const s = stripFillers(text);
  if (s === "") return [];
  let parts = pieces(s, SENTENCE_BREAK);
  if (parts.length <= 1 && s.length >= LONG_SENTENCE) parts = pieces(s, LONG_SENTENCE_BREAK);
  const merged: string[] = [];
  for (const piece of parts.flatMap(splitLongPiece)) {
    if (piece.length < SHORT_PIECE && merged.length > 0) merged[merged.length - 1] += piece;
    else merged.push(piece);
  }
  return merged;
}

/** Up to 5 labelled chunks; a chunk without a trigger takes the last one seen before it. */
export function segmentUtterance(text: string): Chunk[] {
  const chunks: Chunk[] = splitClauses(text)
    .filter(isMeaningfulUtterance)
    .slice(0, MAX_CHUNKS)
    .map((t) => ({ text: t, trigger: ruleTrigger(t), label: ruleLabel(t) }));
  let carried: Trigger | null = null;
  for (let i = 0; i < chunks.length; i++) {
    if (chunks[i].trigger !== null) carried = chunks[i].trigger;
    else if (i > 0 && carried !== null) chunks[i] = { ...chunks[i], trigger: carried };
  }
  return chunks.filter((c) => c.label !== "" && isUsableLabel(c.label) && !isWeakLabel(c.label));
}
