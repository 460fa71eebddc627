// When the utterance buffer goes to the extraction, and how it is cut into batches.
import type { BufferedUtterance } from "./types";

/** A buffer this old is flushed by the next text that arrives. */
export const BUFFER_MAX_AGE_MS = 12000;
export const SHORT_BUFFER_WAIT_MS = 4000;
export const TINY_BUFFER_WAIT_MS = 5500;

/** Summed length of the buffered texts in UTF-16 units. */
export function bufferSize(buffer: readonly BufferedUtterance[]): number {
  let n = 0;
  for (const u of buffer) n += u.text.length;
  return n;
}

/** The wait before a flush: short buffers wait longer for more words. */
export function flushDelay(size: number, silenceMs: number): number {
  if (size >= 25) return silenceMs;
  if (size >= 8) return Math.max(silenceMs, SHORT_BUFFER_WAIT_MS);
  return Math.max(silenceMs, TINY_BUFFER_WAIT_MS);
}

/** Runs of consecutive utterances of one topic, in buffer order; no topic forms runs of its own. */
export function topicRuns(buffer: readonly BufferedUtterance[]): BufferedUtterance[][] {
  const runs: BufferedUtterance[][] = [];
  for (const u of buffer) {
    const last = runs[runs.length - 1];
    if (last && (last[0].topicId ?? null) === (u.topicId ?? null)) last.push(u);
    else runs.push([u]);
  }
  return runs;
}
