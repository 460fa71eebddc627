// When duplicate nodes are merged: once the node count has settled, and soon
// after a recording stops. A merge at an unchanged count is never repeated.
export const CONSOLIDATE_FROM = 8;
export const SETTLE_MS = 7000;
export const AFTER_STOP_MS = 1200;

/** Delay before a settled count merges duplicates, or null when no merge is due. */
export function settleDelay(count: number, lastMergedCount: number): number | null {
  return count < CONSOLIDATE_FROM || count === lastMergedCount ? null : SETTLE_MS;
}

/** Delay before the merge that follows a stopped recording, or null when none is due. */
export function afterStopDelay(wasRecording: boolean, isRecording: boolean, count: number): number | null {
  return !wasRecording || isRecording || count < CONSOLIDATE_FROM ? null : AFTER_STOP_MS;
}
