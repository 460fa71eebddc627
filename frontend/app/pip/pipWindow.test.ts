import { describe, expect, it } from "vitest";
import type { Size } from "../../platform/window";
import { createPipToggle, type PipWindowCalls } from "./pipWindow";

function fakeWindow(initial: Size, failOn?: string) {
  const calls: string[] = [];
  let size = initial;
  const step = async (name: string) => {
    calls.push(name);
    if (name.startsWith(failOn ?? "\0")) throw "window error";
  };
  const win: PipWindowCalls = {
    innerSize: async () => (await step("innerSize"), size),
    setMinSize: async (s) => (await step(`min ${s?.width}x${s?.height}`), null),
    setSize: async (s) => {
      await step(`size ${s.width}x${s.height}`);
      size = s;
      return null;
    },
    setAlwaysOnTop: async (v) => (await step(`top ${v}`), null),
  };
  return { win, calls, resize: (s: Size) => (size = s) };
}

function toggleFor(win: PipWindowCalls, canEnter = true) {
  const st = { pip: false, canEnter };
  const toggle = createPipToggle({ state: () => st, setPip: (on) => (st.pip = on), win });
  return { st, toggle };
}

describe("togglePip", () => {
  it("shrinks to 320 x 380 above other windows and restores the size it had", async () => {
    const w = fakeWindow({ width: 1111, height: 777 });
    const { st, toggle } = toggleFor(w.win);
    await toggle();
    expect(st.pip).toBe(true);
    expect(w.calls).toEqual(["innerSize", "min 260x240", "size 320x380", "top true"]);
    w.calls.length = 0;
    w.resize({ width: 400, height: 500 }); // resized while small: the entry size still wins
    await toggle();
    expect(st.pip).toBe(false);
    expect(w.calls).toEqual(["top false", "min 900x600", "size 1111x777"]);
  });

  it("flips the flag before the window has been resized", () => {
    const w = fakeWindow({ width: 1000, height: 700 });
    const { st, toggle } = toggleFor(w.win);
    void toggle();
    expect(st.pip).toBe(true);
  });

  it("refuses to enter without an open board but always leaves", async () => {
    const w = fakeWindow({ width: 1000, height: 700 });
    const { st, toggle } = toggleFor(w.win, false);
    await toggle();
    expect(st.pip).toBe(false);
    expect(w.calls).toEqual([]);
    st.pip = true;
    await toggle();
    expect(st.pip).toBe(false);
    expect(w.calls).toEqual(["top false", "min 900x600", "size 1280x800"]);
  });

  it("stops at a failing call and keeps the flag", async () => {
    const w = fakeWindow({ width: 1000, height: 700 }, "min");
    const { st, toggle } = toggleFor(w.win);
    await toggle();
    expect(st.pip).toBe(true);
    expect(w.calls).toEqual(["innerSize", "min 260x240"]);
  });

  it("runs quick toggles one after the other", async () => {
    const w = fakeWindow({ width: 1000, height: 700 });
    const { toggle } = toggleFor(w.win);
    void toggle();
    await toggle();
    expect(w.calls).toEqual(["innerSize", "min 260x240", "size 320x380", "top true", "top false", "min 900x600", "size 1000x700"]);
  });
});
