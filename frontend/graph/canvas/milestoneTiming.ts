// Which milestone a change of the node count celebrates: each one once per board.
import { crossedMilestone } from "./canvasRules";

/** How long the celebration shows, and when the canvas redraws to end it. */
export const CELEBRATE_MS = 1600;
export const CELEBRATE_REDRAW_MS = 1650;

export interface MilestoneState {
  reached: ReadonlySet<string>;
  last: number;
}

export function freshMilestones(): MilestoneState {
  return { reached: new Set(), last: 0 };
}

/** Moves the count on; `milestone` is the one to celebrate now, or null. */
export function stepMilestone(
  state: MilestoneState,
  boardId: string,
  count: number,
): { state: MilestoneState; milestone: number | null } {
  const m = crossedMilestone(state.last, count);
  if (m === null) return { state: { reached: state.reached, last: count }, milestone: null };
  const key = `${boardId || "_"}:${m}`;
  if (state.reached.has(key)) return { state: { reached: state.reached, last: count }, milestone: null };
  return { state: { reached: new Set([...state.reached, key]), last: count }, milestone: m };
}
