// The one way to cut a text to a length in UTF-16 code units: a cut that would
// fall between the two halves of a surrogate pair falls before the pair.

/** The first `max` UTF-16 units of `text`, one less when the last would split a pair. */
export function cutText(text: string, max: number): string {
  if (text.length <= max) return text;
  if (max <= 0) return "";
  const code = text.charCodeAt(max - 1);
  const end = code >= 0xd800 && code <= 0xdbff ? max - 1 : max;
  return text.slice(0, end);
}

/** `text` when it fits in `max` units, else its first `max - 1` units followed by "…". */
export function cutWithEllipsis(text: string, max: number): string {
  if (text.length <= max) return text;
  return cutText(text, max - 1) + "…";
}
