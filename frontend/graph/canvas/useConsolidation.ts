// Merges duplicate nodes once the count settles, and soon after a recording stops.
import { useEffect, useRef, type RefObject } from "react";
import { useGraphStore } from "../graphStore";
import { afterStopDelay, settleDelay } from "./consolidationTiming";

export interface ConsolidationClock {
  /** The count at the last merge. */
  count: number;
  timer: ReturnType<typeof setTimeout> | null;
}

export function freshConsolidation(): ConsolidationClock {
  return { count: 0, timer: null };
}

/** Stops a pending merge; a board switch starts the clock afresh. */
export function resetConsolidation(c: RefObject<ConsolidationClock>): void {
  if (c.current.timer) clearTimeout(c.current.timer);
  c.current = freshConsolidation();
}

export function useConsolidation(clock: RefObject<ConsolidationClock>, nonLive: number, activeBoardId: string, isRecording: boolean): void {
  useEffect(() => {
    const c = clock.current;
    if (c.timer) {
      clearTimeout(c.timer);
      c.timer = null;
    }
    const delay = settleDelay(nonLive, c.count);
    if (delay === null) return;
    c.timer = setTimeout(() => {
      c.timer = null;
      c.count = nonLive;
      useGraphStore.getState().consolidateDuplicates();
    }, delay);
  }, [nonLive, activeBoardId, clock]);

  const wasRecording = useRef(isRecording);
  useEffect(() => {
    const was = wasRecording.current;
    wasRecording.current = isRecording;
    const delay = afterStopDelay(was, isRecording, nonLive);
    if (delay === null) return;
    const t = setTimeout(() => {
      clock.current.count = nonLive;
      useGraphStore.getState().consolidateDuplicates();
    }, delay);
    return () => clearTimeout(t);
    // A change of the count before then cancels it.
  }, [isRecording, nonLive, clock]);

  useEffect(
    () => () => {
      if (clock.current.timer) clearTimeout(clock.current.timer);
    },
    [clock],
  );
}
