import { describe, expect, it } from "vitest";
import { AFTER_STOP_MS, SETTLE_MS, afterStopDelay, settleDelay } from "./consolidationTiming";

describe("settleDelay", () => {
  it.each([
    [7, 0, null],
    [8, 0, SETTLE_MS],
    [8, 8, null],
    [9, 8, SETTLE_MS],
    [8, 12, SETTLE_MS],
  ])("count %i after a merge at %i waits %s", (count, last, want) => {
    expect(settleDelay(count, last)).toBe(want);
  });
});

describe("afterStopDelay", () => {
  it.each([
    [true, false, 8, AFTER_STOP_MS],
    [true, false, 7, null],
    [false, false, 20, null],
    [true, true, 20, null],
    [false, true, 20, null],
  ])("was %s, now %s, count %i waits %s", (was, now, count, want) => {
    expect(afterStopDelay(was, now, count)).toBe(want);
  });
});
