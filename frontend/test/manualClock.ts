// A `Clock` a test moves by hand: due timers run in time order, each at its own time.
import type { Clock, Timer } from "../session/recording/clock";

export interface ManualClock extends Clock {
  /** Moves time on by `ms`, running every timer that falls due on the way. */
  advance(ms: number): void;
  /** As `advance`, letting the promises a timer starts settle before the next one runs. */
  advanceAsync(ms: number): Promise<void>;
  /** Timers still waiting. */
  pending(): number;
}

const settle = async () => {
  for (let i = 0; i < 20; i++) await Promise.resolve();
};

export function createManualClock(start = 0): ManualClock {
  let now = start;
  let next = 0;
  const timers = new Map<number, { at: number; fn: () => void }>();
  const due = (until: number) => {
    let first: [number, { at: number; fn: () => void }] | null = null;
    for (const entry of timers) if (entry[1].at <= until && (!first || entry[1].at < first[1].at)) first = entry;
    return first;
  };
  const runNext = (until: number): boolean => {
    const d = due(until);
    if (!d) return false;
    timers.delete(d[0]);
    now = d[1].at;
    d[1].fn();
    return true;
  };
  return {
    now: () => now,
    setTimeout(fn, ms) {
      timers.set(++next, { at: now + Math.max(0, ms), fn });
      return next as unknown as Timer;
    },
    clearTimeout: (t) => void timers.delete(t as unknown as number),
    advance(ms) {
      const until = now + ms;
      while (runNext(until));
      now = until;
    },
    async advanceAsync(ms) {
      const until = now + ms;
      await settle();
      while (runNext(until)) await settle();
      now = until;
    },
    pending: () => timers.size,
  };
}
