// The one way to cut a text to a length in UTF-16 code units: a cut never falls
// between the two halves of a surrogate pair, so no half of an emoji is left over.
// Labels cut with an ellipsis count characters as a reader sees them (graphemes), so a
// flag, a keycap or a family stays whole or goes whole.

const graphemeSegmenter = new Intl.Segmenter(undefined, { granularity: "grapheme" });

/** The text's user-perceived characters, in order. */
export function graphemes(text: string): string[] {
  return Array.from(graphemeSegmenter.segment(text), (s) => s.segment);
}

const isHighSurrogate = (code: number) => code >= 0xd800 && code <= 0xdbff;
const isLowSurrogate = (code: number) => code >= 0xdc00 && code <= 0xdfff;

/** The first `max` UTF-16 units of `text`, one less when the last would split a pair. */
export function cutText(text: string, max: number): string {
  if (text.length <= max) return text;
  if (max <= 0) return "";
  const end = isHighSurrogate(text.charCodeAt(max - 1)) ? max - 1 : max;
  return text.slice(0, end);
}

/** `text` when it has at most `max` graphemes, else its first `max - 1` followed by "…". */
export function cutWithEllipsis(text: string, max: number): string {
  // A grapheme has at least one unit, so a text this short always fits.
  if (text.length <= max) return text;
  const chars = graphemes(text);
  if (chars.length <= max) return text;
  return chars.slice(0, Math.max(0, max - 1)).join("") + "…";
}

/** The part of `text` from `start` on, one unit later when `start` falls inside a pair. */
export function sliceFromUnit(text: string, start: number): string {
  if (start <= 0) return text;
  return isLowSurrogate(text.charCodeAt(start)) && isHighSurrogate(text.charCodeAt(start - 1))
    ? text.slice(start + 1)
    : text.slice(start);
}

/** The last `max` UTF-16 units of `text`, one less when the first would split a pair. */
export function cutTail(text: string, max: number): string {
  if (text.length <= max) return text;
  if (max <= 0) return "";
  return sliceFromUnit(text, text.length - max);
}
