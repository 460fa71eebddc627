// Promises answered together once something awaited has happened (a stopped engine's last final).
export interface Waiters {
  wait(): Promise<void>;
  /** Answers every waiting promise. */
  release(): void;
}

export function createWaiters(): Waiters {
  let waiting: (() => void)[] = [];
  return {
    wait: () => new Promise<void>((resolve) => waiting.push(resolve)),
    release() {
      const now = waiting;
      waiting = [];
      for (const done of now) done();
    },
  };
}
