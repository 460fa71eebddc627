import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createAmbientMotion, type AmbientMotion } from "./ambientMotion";

/** A window with its own document visibility and reduced-motion preference. */
function fakeWindow(reduce = false) {
  const win = new EventTarget() as EventTarget & { document: EventTarget & { visibilityState: string }; matchMedia: unknown };
  const doc = Object.assign(new EventTarget(), { visibilityState: "visible" });
  const media = Object.assign(new EventTarget(), { matches: reduce });
  win.document = doc;
  win.matchMedia = () => media;
  return {
    win: win as unknown as Window,
    input: (type = "pointermove") => win.dispatchEvent(new Event(type)),
    pointerAt: (x: number, y: number) =>
      win.dispatchEvent(Object.assign(new Event("pointermove"), { screenX: x, screenY: y })),
    hide: (hidden: boolean) => {
      doc.visibilityState = hidden ? "hidden" : "visible";
      doc.dispatchEvent(new Event("visibilitychange"));
    },
    setReduced: (on: boolean) => {
      media.matches = on;
      media.dispatchEvent(new Event("change"));
    },
  };
}

describe("ambient motion", () => {
  let motion: AmbientMotion | undefined;
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    motion?.dispose();
    vi.useRealTimers();
  });

  it("plays after input and rests once nothing has happened for the idle time", () => {
    const w = fakeWindow();
    motion = createAmbientMotion(w.win, { idleMs: 1000 });
    const seen: boolean[] = [];
    motion.subscribe((l) => seen.push(l));
    expect(motion.lively()).toBe(true);
    vi.advanceTimersByTime(600);
    w.input("keydown");
    vi.advanceTimersByTime(900);
    expect(motion.lively()).toBe(true);
    vi.advanceTimersByTime(200);
    expect(motion.lively()).toBe(false);
    w.input("wheel");
    expect(motion.lively()).toBe(true);
    expect(seen).toEqual([false, true]);
  });

  it("a pointermove that does not move the pointer is not input", () => {
    const w = fakeWindow();
    motion = createAmbientMotion(w.win, { idleMs: 1000 });
    w.pointerAt(10, 20);
    vi.advanceTimersByTime(1100);
    expect(motion.lively()).toBe(false);
    w.pointerAt(10, 20);
    expect(motion.lively()).toBe(false);
    w.pointerAt(11, 20);
    expect(motion.lively()).toBe(true);
  });

  it("keeps playing while busy and for the idle time after", () => {
    const w = fakeWindow();
    motion = createAmbientMotion(w.win, { idleMs: 1000 });
    motion.setBusy(true);
    vi.advanceTimersByTime(5000);
    expect(motion.lively()).toBe(true);
    motion.setBusy(false);
    vi.advanceTimersByTime(900);
    expect(motion.lively()).toBe(true);
    vi.advanceTimersByTime(200);
    expect(motion.lively()).toBe(false);
  });

  it("rests while the page is hidden or less motion is asked for, busy or not", () => {
    const w = fakeWindow();
    motion = createAmbientMotion(w.win, { idleMs: 1000 });
    motion.setBusy(true);
    w.hide(true);
    expect(motion.lively()).toBe(false);
    w.hide(false);
    expect(motion.lively()).toBe(true);
    w.setReduced(true);
    w.input();
    expect(motion.lively()).toBe(false);

    const reduced = fakeWindow(true);
    const other = createAmbientMotion(reduced.win, { idleMs: 1000 });
    reduced.input();
    expect(other.lively()).toBe(false);
    other.dispose();
  });
});
