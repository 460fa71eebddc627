import { describe, expect, it } from "vitest";
import { LOG_ROW_GAP_PX, LOG_WINDOW_ABOVE, logRowSpan, logWindow } from "./logWindow";

const rows = (n: number, h = 40) => Array.from({ length: n }, () => h);
const slot = 40 + LOG_ROW_GAP_PX;

describe("logWindow", () => {
  it("draws a short log whole", () => {
    expect(logWindow(rows(LOG_WINDOW_ABOVE), 5_000, 600, 0)).toEqual({ start: 0, end: LOG_WINDOW_ABOVE, before: 0, after: 0 });
  });

  it.each([
    ["the top", 0, 0, 14],
    ["the middle", 100 * slot, 100, 114],
    ["a row cut by the view's top", 100 * slot + 10, 100, 115],
    ["past the end", 1e9, 10_000 - 14, 10_000],
    ["following the end", Infinity, 10_000 - 14, 10_000],
  ])("draws only the rows in view at %s, with spacers of the rest", (_, top, start, end) => {
    const w = logWindow(rows(10_000), top, 600, 0);
    expect([w.start, w.end]).toEqual([start, end]);
    expect(w.before).toBe(start * slot);
    expect(w.after).toBe((10_000 - end) * slot);
  });

  it("widens the view by the overscan and counts measured heights", () => {
    const heights = rows(1_000);
    heights[0] = 400;
    const w = logWindow(heights, 400 + LOG_ROW_GAP_PX + 50 * slot, 600, 200);
    expect(w.start).toBe(1 + 50 - 5);
    expect(w.end).toBe(1 + 50 + 19);
    expect(logRowSpan(heights, 2)).toEqual({ top: 400 + LOG_ROW_GAP_PX + slot, height: 40 });
  });
});
