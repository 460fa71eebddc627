import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { HIDDEN_FALLBACK_MS, perFrame, type FrameHost } from "./perFrame";

/** A store with one change signal, and a window whose frames come only when `frame()` is called. */
function setUp() {
  const storeListeners = new Set<() => void>();
  const change = () => storeListeners.forEach((l) => l());
  const subscribe = (l: () => void) => {
    storeListeners.add(l);
    return () => void storeListeners.delete(l);
  };
  const frames = new Map<number, () => void>();
  let next = 1;
  const host: FrameHost = {
    requestFrame: (cb) => {
      frames.set(next, cb);
      return next++;
    },
    cancelFrame: (id) => void frames.delete(id),
    setTimeout: (cb, ms) => setTimeout(cb, ms),
    clearTimeout: (id) => clearTimeout(id),
  };
  const frame = () => {
    const due = [...frames.values()];
    frames.clear();
    due.forEach((cb) => cb());
  };
  return { change, subscribe, host, frame, storeListeners };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("a listener called once per frame", () => {
  it("hears a burst of changes once, in the next frame, and each later burst again", () => {
    const s = setUp();
    const heard = vi.fn();
    perFrame(s.subscribe, s.host)(heard);
    s.change();
    s.change();
    s.change();
    expect(heard).not.toHaveBeenCalled();
    s.frame();
    expect(heard).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(HIDDEN_FALLBACK_MS * 2);
    expect(heard).toHaveBeenCalledTimes(1);
    s.change();
    s.frame();
    expect(heard).toHaveBeenCalledTimes(2);
  });

  it("still hears a change in a window that draws no frames, and nothing once unsubscribed", () => {
    const s = setUp();
    const heard = vi.fn();
    const off = perFrame(s.subscribe, s.host)(heard);
    s.change();
    vi.advanceTimersByTime(HIDDEN_FALLBACK_MS);
    expect(heard).toHaveBeenCalledTimes(1);
    s.change();
    off();
    s.frame();
    vi.advanceTimersByTime(HIDDEN_FALLBACK_MS);
    expect(heard).toHaveBeenCalledTimes(1);
    expect(s.storeListeners.size).toBe(0);
  });
});
