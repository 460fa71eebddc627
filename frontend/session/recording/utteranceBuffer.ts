// Statements waiting for the extraction: flushed after a pause that fits their length,
// or by the first text once the buffer is old, and handed over in runs of one topic.
import { BUFFER_MAX_AGE_MS, bufferSize, flushDelay, topicRuns } from "./bufferRules";
import type { Clock, Timer } from "./clock";
import type { BufferedUtterance } from "./types";

export interface UtteranceBuffer {
  push(u: BufferedUtterance): void;
  /** Replaces a waiting utterance's text; false when it was already sent. */
  replaceWaiting(id: string, text: string): boolean;
  /** (Re)starts the wait before the flush, or flushes an old buffer at once. */
  schedule(): void;
  /** Sends what is buffered; resolves when those batches are placed. */
  flush(): Promise<void>;
  /** The same after cancelling the scheduled flush. */
  flushNow(): Promise<void>;
  /** Batches still waiting or running. */
  idle(): Promise<void>;
  /** Forgets what waits, unsent. */
  drop(): void;
  dispose(): void;
}

export interface BufferDeps {
  clock: Clock;
  /** The pause after the last text before a long enough buffer is sent. */
  silenceMs(): number;
  /** Sends one batch; the next waits for it. */
  run: (batch: readonly BufferedUtterance[]) => Promise<void>;
}

export function createUtteranceBuffer({ clock, silenceMs, run }: BufferDeps): UtteranceBuffer {
  let waiting: BufferedUtterance[] = [];
  let startedAt = 0;
  let flushTimer: Timer | null = null;
  let inFlight: Promise<void> = Promise.resolve();
  /** Flushes whose batches are not all placed yet. */
  let unplaced = 0;

  const cancelTimer = () => {
    if (flushTimer !== null) clock.clearTimeout(flushTimer);
    flushTimer = null;
  };

  const flush = (): Promise<void> => {
    if (waiting.length === 0) return inFlight;
    const taken = waiting;
    waiting = [];
    startedAt = 0;
    const send = async () => {
      for (const batch of topicRuns(taken)) {
        try {
          await run(batch);
        } catch (e) {
          console.error("batch failed", e);
        }
      }
    };
    // After the flush still in flight, if any: batches are placed in the order they were
    // flushed, each seeing the graph the one before left.
    const sent = unplaced === 0 ? send() : inFlight.then(send);
    unplaced += 1;
    inFlight = sent.then(() => void (unplaced -= 1));
    return sent;
  };

  const schedule = () => {
    cancelTimer();
    const now = clock.now();
    if (waiting.length > 0 && startedAt === 0) startedAt = now;
    const age = startedAt === 0 ? 0 : now - startedAt;
    if (age >= BUFFER_MAX_AGE_MS) {
      startedAt = 0;
      void flush();
      return;
    }
    flushTimer = clock.setTimeout(() => {
      flushTimer = null;
      startedAt = 0;
      void flush();
    }, flushDelay(bufferSize(waiting), silenceMs()));
  };

  return {
    push: (u) => void waiting.push(u),
    replaceWaiting(id, text) {
      const i = waiting.findIndex((u) => u.id === id);
      if (i < 0) return false;
      waiting[i] = { ...waiting[i], text };
      return true;
    },
    schedule,
    flush,
    flushNow() {
      cancelTimer();
      return flush();
    },
    idle: () => inFlight,
    drop() {
      cancelTimer();
      waiting = [];
      startedAt = 0;
    },
    dispose: cancelTimer,
  };
}
