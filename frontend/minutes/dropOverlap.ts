// Appended text that repeats what the minutes already end with, or paragraphs they already hold.

const TAIL_LENGTH = 400;
const MIN_OVERLAP = 32;
const MIN_REPEATED_PARAGRAPH = 64;

/**
 * The appended text without the start that repeats the minutes' end (at least 32
 * characters of the last 400), else without the long paragraphs (64+ characters) that
 * the minutes already hold. A blank result means nothing new is left.
 */
export function dropOverlap(text: string, minutes: string): string {
  const doc = minutes.trim();
  if (doc === "") return text;
  const tail = doc.slice(-TAIL_LENGTH);
  const head = text.trim();
  for (let len = Math.min(tail.length, head.length); len >= MIN_OVERLAP; len--) {
    const start = head.slice(0, len);
    if (tail.endsWith(start)) return text.replace(start, "").replace(/^\s+/, "");
  }
  const paragraphs = head.split(/\n{2,}/);
  const fresh = paragraphs.filter((p) => {
    const t = p.trim();
    return t.length < MIN_REPEATED_PARAGRAPH || !minutes.includes(t);
  });
  // Only the repeated paragraphs go; the rest of the same append is new.
  return fresh.length === paragraphs.length ? text : fresh.join("\n\n");
}
