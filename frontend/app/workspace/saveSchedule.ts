// When the active board is stored and written: its snapshot 200 ms after the last change; its
// file 800 ms after the last change, yet no later than 4.5 s after the first change not yet
// written, so a board that keeps changing still reaches its file at least every 5 s; and, while saving fails,
// again every few seconds until it lands.
import type { Clock, Timer } from "../../session/recording/clock";

export const SNAPSHOT_DELAY_MS = 200;
export const FILE_DELAY_MS = 800;
/** Below 5 s, so that with the write's own time the file is still written at least every 5 s. */
export const FILE_CEILING_MS = 4_500;
export const RETRY_MS = 3_000;

export interface SaveSteps {
  snapshot(): void;
  file(): void;
  /** A failed save is tried again. */
  retry(): void;
}

export interface SaveSchedule {
  /** A watched value changed; `toFile` false while no vault folder is open. */
  changed(toFile: boolean): void;
  /** Cancels the snapshot and file timers; true when a file write was waiting for its timer. */
  cancel(): boolean;
  /** Runs the retry step in `RETRY_MS`, unless one is waiting already. */
  retryLater(): void;
  stopRetrying(): void;
}

export function createSaveSchedule(clock: Clock, steps: SaveSteps): SaveSchedule {
  let snapshotTimer: Timer | null = null;
  let fileTimer: Timer | null = null;
  let retryTimer: Timer | null = null;
  /** The first change the file does not hold yet. */
  let unwrittenSince: number | null = null;

  const clear = (t: Timer | null) => {
    if (t) clock.clearTimeout(t);
  };

  function cancel(): boolean {
    const pending = fileTimer !== null;
    clear(snapshotTimer);
    clear(fileTimer);
    snapshotTimer = fileTimer = null;
    unwrittenSince = null;
    return pending;
  }

  function changed(toFile: boolean) {
    clear(snapshotTimer);
    snapshotTimer = clock.setTimeout(() => {
      snapshotTimer = null;
      steps.snapshot();
    }, SNAPSHOT_DELAY_MS);
    if (!toFile) return;
    const now = clock.now();
    unwrittenSince ??= now;
    clear(fileTimer);
    fileTimer = clock.setTimeout(
      () => {
        fileTimer = null;
        unwrittenSince = null;
        steps.file();
      },
      Math.min(FILE_DELAY_MS, Math.max(0, unwrittenSince + FILE_CEILING_MS - now)),
    );
  }

  return {
    changed,
    cancel,
    retryLater() {
      if (retryTimer) return;
      retryTimer = clock.setTimeout(() => {
        retryTimer = null;
        steps.retry();
      }, RETRY_MS);
    },
    stopRetrying() {
      clear(retryTimer);
      retryTimer = null;
    },
  };
}
