// The one way to cut a text to a length in UTF-16 code units: a cut never falls
// between the two halves of a surrogate pair, so no half of an emoji is left over.

const isHighSurrogate = (code: number) => code >= 0xd800 && code <= 0xdbff;
const isLowSurrogate = (code: number) => code >= 0xdc00 && code <= 0xdfff;

/** The first `max` UTF-16 units of `text`, one less when the last would split a pair. */
export function cutText(text: string, max: number): string {
  if (text.length <= max) return text;
  if (max <= 0) return "";
  const end = isHighSurrogate(text.charCodeAt(max - 1)) ? max - 1 : max;
  return text.slice(0, end);
}

/** `text` when it fits in `max` units, else its first `max - 1` units followed by "…". */
export function cutWithEllipsis(text: string, max: number): string {
  if (text.length <= max) return text;
  return cutText(text, max - 1) + "…";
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
