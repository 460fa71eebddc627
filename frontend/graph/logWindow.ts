// Which entries of a long log are drawn: those near the list's view, with spacers standing in
// for the rest, so that a log of thousands of lines costs what a screenful costs.

/** Logs up to this long are drawn whole. */
export const LOG_WINDOW_ABOVE = 200;
/** The height an entry is taken to have until it has been drawn once. */
export const LOG_ROW_ESTIMATE_PX = 40;
/** The list's gap between two entries. */
export const LOG_ROW_GAP_PX = 3;
/** Drawn beyond the view on either side, so that a scroll shows drawn rows. */
export const LOG_OVERSCAN_PX = 800;

export interface LogWindow {
  /** First drawn entry. */
  start: number;
  /** One past the last drawn entry. */
  end: number;
  /** Height of the entries before `start`, each with its gap. */
  before: number;
  /** Height of the entries from `end` on, each with its gap. */
  after: number;
}

/**
 * The entries whose slots (height plus gap) meet the view widened by `overscan`; every entry
 * when there are `LOG_WINDOW_ABOVE` or fewer. A `scrollTop` past the end (Infinity: the list
 * follows its end) counts as the end.
 */
export function logWindow(
  heights: readonly number[],
  scrollTop: number,
  viewHeight: number,
  overscan: number = LOG_OVERSCAN_PX,
): LogWindow {
  const n = heights.length;
  if (n <= LOG_WINDOW_ABOVE) return { start: 0, end: n, before: 0, after: 0 };
  let total = 0;
  for (let i = 0; i < n; i++) total += heights[i] + LOG_ROW_GAP_PX;
  const height = Math.max(viewHeight, 0);
  const shown = Math.max(0, Math.min(scrollTop, total - height));
  const top = shown - overscan;
  const bottom = shown + height + overscan;
  let offset = 0;
  let start = -1;
  let before = 0;
  let end = n;
  for (let i = 0; i < n; i++) {
    const slot = heights[i] + LOG_ROW_GAP_PX;
    if (start < 0 && offset + slot > top) {
      start = i;
      before = offset;
    }
    if (start >= 0 && offset >= bottom) {
      end = i;
      break;
    }
    offset += slot;
  }
  if (start < 0) return { start: n - 1, end: n, before: total - (heights[n - 1] + LOG_ROW_GAP_PX), after: 0 };
  let after = 0;
  for (let i = end; i < n; i++) after += heights[i] + LOG_ROW_GAP_PX;
  return { start, end, before, after };
}

/** Where entry `index` begins in the list, and its height. */
export function logRowSpan(heights: readonly number[], index: number): { top: number; height: number } {
  let top = 0;
  for (let i = 0; i < index && i < heights.length; i++) top += heights[i] + LOG_ROW_GAP_PX;
  return { top, height: heights[index] ?? LOG_ROW_ESTIMATE_PX };
}
