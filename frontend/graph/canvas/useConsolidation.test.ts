import { act, renderHook } from "@testing-library/react";
import { useRef } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { resetGraphStore, useGraphStore } from "../graphStore";
import { AFTER_STOP_MS, SETTLE_MS } from "./consolidationTiming";
import { freshConsolidation, useConsolidation } from "./useConsolidation";

const merge = vi.fn();
beforeEach(() => {
  vi.useFakeTimers();
  resetGraphStore();
  merge.mockReset();
  useGraphStore.setState({ consolidateDuplicates: merge });
});
afterEach(() => vi.useRealTimers());

function mount(count: number, recording = false) {
  return renderHook(
    ({ n, rec }: { n: number; rec: boolean }) => {
      const clock = useRef(freshConsolidation());
      useConsolidation(clock, n, "board-1", rec);
    },
    { initialProps: { n: count, rec: recording } },
  );
}

describe("useConsolidation", () => {
  it("merges once the count has held still, and not again at the same count", () => {
    const h = mount(8);
    act(() => vi.advanceTimersByTime(SETTLE_MS - 1000));
    h.rerender({ n: 9, rec: false });
    act(() => vi.advanceTimersByTime(SETTLE_MS - 1));
    expect(merge).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(merge).toHaveBeenCalledTimes(1);
    h.rerender({ n: 9, rec: false });
    act(() => vi.advanceTimersByTime(SETTLE_MS * 2));
    expect(merge).toHaveBeenCalledTimes(1);
  });

  it("merges soon after a recording stops; a new node before then cancels that merge", () => {
    const h = mount(3, true);
    h.rerender({ n: 10, rec: true });
    h.rerender({ n: 10, rec: false });
    act(() => vi.advanceTimersByTime(AFTER_STOP_MS));
    expect(merge).toHaveBeenCalledTimes(1);
    h.unmount();

    const g = mount(10, true);
    g.rerender({ n: 10, rec: false });
    g.rerender({ n: 11, rec: false });
    act(() => vi.advanceTimersByTime(AFTER_STOP_MS));
    expect(merge).toHaveBeenCalledTimes(1);
  });

  it("drops a pending merge when the canvas goes away", () => {
    const h = mount(12);
    h.unmount();
    act(() => vi.advanceTimersByTime(SETTLE_MS * 2));
    expect(merge).not.toHaveBeenCalled();
  });
});
