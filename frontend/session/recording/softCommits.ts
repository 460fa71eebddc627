// Long interims are committed before their final: once the text rests, or once the live
// node has shown one utterance for its longest. The set remembers what was committed so.
import type { Clock, Timer } from "./clock";

export interface SoftCommitTimes {
  /** Unchanged interim text this long is committed. */
  restMs(): number;
  /** The live node shows one utterance at most this long. */
  liveMaxMs(): number;
}

export interface SoftCommits {
  has(id: string): boolean;
  /** Marks the utterance soft-committed; false when it already was. */
  add(id: string): boolean;
  forget(id: string): void;
  /** A new interim of `id`: restarts the rest wait, and starts the live wait for a new utterance. */
  watch(id: string): void;
  /** Both waits end (the commit is happening now). */
  cancel(): void;
  /** The rest wait ends (a final is being placed). */
  cancelRest(): void;
  /** A final arrived: the rest wait ends, and the live wait when it is this utterance's. */
  finalArrives(id: string): void;
  /** A new recording: the set and the live wait are forgotten. */
  reset(): void;
  dispose(): void;
}

export function createSoftCommits(clock: Clock, times: SoftCommitTimes, due: (id: string) => void): SoftCommits {
  const committed = new Set<string>();
  let restTimer: Timer | null = null;
  let liveTimer: { timer: Timer; id: string } | null = null;

  const cancelRest = () => {
    if (restTimer !== null) clock.clearTimeout(restTimer);
    restTimer = null;
  };
  const cancelLive = () => {
    if (liveTimer !== null) clock.clearTimeout(liveTimer.timer);
    liveTimer = null;
  };

  return {
    has: (id) => committed.has(id),
    add(id) {
      if (committed.has(id)) return false;
      committed.add(id);
      return true;
    },
    forget: (id) => void committed.delete(id),
    watch(id) {
      if (liveTimer?.id !== id) {
        cancelLive();
        const timer = clock.setTimeout(() => {
          liveTimer = null;
          due(id);
        }, times.liveMaxMs());
        liveTimer = { timer, id };
      }
      cancelRest();
      restTimer = clock.setTimeout(() => {
        restTimer = null;
        due(id);
      }, times.restMs());
    },
    cancel() {
      cancelLive();
      cancelRest();
    },
    cancelRest,
    finalArrives(id) {
      cancelRest();
      if (liveTimer?.id === id) cancelLive();
    },
    reset() {
      committed.clear();
      cancelLive();
    },
    dispose() {
      cancelRest();
      cancelLive();
    },
  };
}
