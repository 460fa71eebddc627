import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createHoverDwell, HOVER_DWELL_MS } from "./hoverDwell";

describe("hover dwell", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("tells only where the pointer rests, once per change", () => {
    const told: (string | null)[] = [];
    const dwell = createHoverDwell<string>((v) => told.push(v));
    // A sweep across three nodes, resting on the last.
    for (const id of ["a", "b", "c"]) {
      dwell.set(id);
      vi.advanceTimersByTime(HOVER_DWELL_MS - 10);
    }
    vi.advanceTimersByTime(10);
    expect(told).toEqual(["c"]);
    // Off and back on before the dwell ends: nothing changed, nothing told.
    dwell.set(null);
    dwell.set("c");
    vi.advanceTimersByTime(HOVER_DWELL_MS);
    expect(told).toEqual(["c"]);
    dwell.set(null);
    vi.advanceTimersByTime(HOVER_DWELL_MS);
    expect(told).toEqual(["c", null]);
    dwell.set("d");
    dwell.cancel();
    vi.advanceTimersByTime(HOVER_DWELL_MS);
    expect(told).toEqual(["c", null]);
  });

  it("waits while the pointer keeps moving over the same element", () => {
    const told: (string | null)[] = [];
    const dwell = createHoverDwell<string>((v) => told.push(v));
    dwell.set("a");
    for (let i = 0; i < 20; i++) {
      vi.advanceTimersByTime(20);
      dwell.moved();
    }
    expect(told).toEqual([]);
    vi.advanceTimersByTime(HOVER_DWELL_MS);
    expect(told).toEqual(["a"]);
    // Moves with nothing pending tell nothing again.
    dwell.moved();
    vi.advanceTimersByTime(HOVER_DWELL_MS);
    expect(told).toEqual(["a"]);
  });
});
