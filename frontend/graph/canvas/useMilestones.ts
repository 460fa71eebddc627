// Celebrates the node count passing a milestone; returns whether it shows now.
import { useEffect, useState, type RefObject } from "react";
import { useGraphStore } from "../graphStore";
import { CELEBRATE_MS, CELEBRATE_REDRAW_MS, stepMilestone, type MilestoneState } from "./milestoneTiming";

export function useMilestones(
  state: RefObject<MilestoneState>,
  nonLive: number,
  activeBoardId: string,
  onMilestoneReached?: (n: number) => void,
): boolean {
  const [celebrateUntil, setCelebrateUntil] = useState(0);
  const [, setTick] = useState(0);
  const shown = useGraphStore((s) => s.boardGraphsShown);
  useEffect(() => {
    const step = stepMilestone(state.current, activeBoardId, shown, nonLive);
    state.current = step.state;
    if (step.milestone === null) return;
    setCelebrateUntil(Date.now() + CELEBRATE_MS);
    const t = setTimeout(() => setTick((x) => x + 1), CELEBRATE_REDRAW_MS);
    onMilestoneReached?.(step.milestone);
    return () => clearTimeout(t);
  }, [nonLive, activeBoardId, shown, onMilestoneReached, state]);
  return celebrateUntil > Date.now();
}
