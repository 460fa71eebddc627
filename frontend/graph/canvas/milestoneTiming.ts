// Which milestone a change of the node count celebrates: each one once per board, and only for
// growth while the board is on screen, never for the nodes a board is opened with.
import { crossedMilestone } from "./canvasRules";

/** How long the celebration shows, and when the canvas redraws to end it. */
export const CELEBRATE_MS = 1600;
export const CELEBRATE_REDRAW_MS = 1650;

export interface MilestoneState {
  reached: ReadonlySet<string>;
  last: number;
  /** The board and the whole-graph showing the count was last seen on; null before the first. */
  board: string | null;
  shown: number;
}

export function freshMilestones(): MilestoneState {
  return { reached: new Set(), last: 0, board: null, shown: 0 };
}

/**
 * Moves the count on; `milestone` is the one to celebrate now, or null. A count first seen on a
 * board, or after a board's stored graph was shown whole (`shown` moved on), is where growth is
 * counted from.
 */
export function stepMilestone(
  state: MilestoneState,
  boardId: string,
  shown: number,
  count: number,
): { state: MilestoneState; milestone: number | null } {
  if (state.board !== boardId) return { state: { reached: new Set(), last: count, board: boardId, shown }, milestone: null };
  if (state.shown !== shown) return { state: { ...state, last: count, shown }, milestone: null };
  const m = crossedMilestone(state.last, count);
  if (m === null) return { state: { ...state, last: count }, milestone: null };
  const key = `${boardId || "_"}:${m}`;
  if (state.reached.has(key)) return { state: { ...state, last: count }, milestone: null };
  return { state: { ...state, reached: new Set([...state.reached, key]), last: count }, milestone: m };
}
