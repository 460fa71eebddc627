// The one timing unit tests may take: how much longer one piece of work takes than a
// reference run beside it, never a time on its own (a busy machine slows both alike).

/** Work to time, with what must be set up before it outside the timed part. */
export type Timed = (() => void) | { prepare: () => void; run: () => void };

function timed(work: Timed): number {
  const run = typeof work === "function" ? work : (work.prepare(), work.run);
  const t0 = performance.now();
  run();
  return performance.now() - t0;
}

/** `subject`'s time over `reference`'s, the lowest of `rounds` back-to-back pairs: one quiet pair is enough. */
export function timeRatio(subject: Timed, reference: Timed, rounds = 5): number {
  let ratio = Infinity;
  for (let i = 0; i < rounds; i++) {
    const base = timed(reference);
    ratio = Math.min(ratio, timed(subject) / Math.max(base, 0.01));
  }
  return ratio;
}
