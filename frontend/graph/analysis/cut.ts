// The start-side cut that the shared text cut lacks: it never splits a surrogate pair either.

const isHighSurrogate = (code: number) => code >= 0xd800 && code <= 0xdbff;
const isLowSurrogate = (code: number) => code >= 0xdc00 && code <= 0xdfff;

/** The part of `text` from `start` on, one unit later when `start` falls inside a pair. */
export function sliceFromUnit(text: string, start: number): string {
  if (start <= 0) return text;
  return isLowSurrogate(text.charCodeAt(start)) && isHighSurrogate(text.charCodeAt(start - 1))
    ? text.slice(start + 1)
    : text.slice(start);
}
