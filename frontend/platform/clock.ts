// The time that logic runs on: passed in, so tests and replays can drive it.
export type Timer = ReturnType<typeof setTimeout>;

export interface Clock {
  now(): number;
  setTimeout(fn: () => void, ms: number): Timer;
  clearTimeout(timer: Timer): void;
}

/** The page's clock, looked up at each call so a test's fake timers take its place. */
export const systemClock: Clock = {
  now: () => Date.now(),
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (timer) => clearTimeout(timer),
};

/** Timers that one owner cancels together. */
export interface TimerSet {
  later(ms: number, fn: () => void): void;
  /** Runs `fn` every `ms` until the set is cleared. */
  every(ms: number, fn: () => void): void;
  clear(): void;
}

export function createTimerSet(clock: Clock): TimerSet {
  const pending = new Set<Timer>();
  const later = (ms: number, fn: () => void) => {
    const t = clock.setTimeout(() => {
      pending.delete(t);
      fn();
    }, ms);
    pending.add(t);
  };
  const every = (ms: number, fn: () => void) =>
    later(ms, () => {
      every(ms, fn);
      fn();
    });
  return {
    later,
    every,
    clear() {
      for (const t of pending) clock.clearTimeout(t);
      pending.clear();
    },
  };
}
