import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeSettings } from "../../ai/testing/fakeSettings";
import { makeBubble } from "./bubbles";
import { HonneOverlay } from "./HonneOverlay";
import { setHonneSolo } from "./honneSettings";
import { publishHonneQuip } from "./quipFeed";

let n = 0;
const quip = (text: string) => {
  n += 1;
  act(() => publishHonneQuip({ id: `honne-u-${n}-${Date.now()}`, text, kind: "gaya-snark", createdAt: Date.now() }));
};
const texts = (c: HTMLElement) => [...c.querySelectorAll(".tvo-honne-text")].map((e) => e.textContent);
const wait = (ms: number) => act(() => void vi.advanceTimersByTime(ms));

describe("HonneOverlay", () => {
  beforeEach(async () => {
    await installFakeSettings();
    vi.useFakeTimers();
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it("keeps four bubbles, dropping the oldest at once, each for 6 s", () => {
    const { container } = render(<HonneOverlay />);
    expect(container.querySelector(".tvo-honne-layer")).toBeNull();
    for (const t of ["一", "二", "三", "四"]) {
      quip(t);
      wait(1000);
    }
    expect(texts(container)).toEqual(["一", "二", "三", "四"]);
    quip("五");
    expect(texts(container)).toEqual(["二", "三", "四", "五"]);
    wait(2999); // now 6.999 s: "二" came at 1 s
    expect(texts(container)).toHaveLength(4);
    wait(1);
    expect(texts(container)).toEqual(["三", "四", "五"]);
    wait(2000);
    expect(texts(container)).toEqual(["五"]);
    wait(1000);
    expect(texts(container)).toEqual([]);
    expect(container.querySelector(".tvo-honne-veil")).toBeNull();
  });

  it("in solo mode shows the veil and keeps seven larger bubbles for 8.5 s", async () => {
    await setHonneSolo(true);
    const { container, getByText } = render(<HonneOverlay />);
    expect(getByText("HONNE ONLY")).toBeTruthy();
    for (let i = 1; i <= 7; i++) quip(`q${i}`);
    expect(texts(container)).toHaveLength(7);
    quip("q8");
    expect(texts(container)).toEqual(["q2", "q3", "q4", "q5", "q6", "q7", "q8"]);
    const bubble = container.querySelector<HTMLElement>(".tvo-honne-bubble")!;
    expect(bubble.style.animationDuration).toBe("8500ms");
    expect(parseFloat(bubble.style.fontSize)).toBeGreaterThanOrEqual(13 * 1.1);
    wait(8499);
    expect(texts(container)).toHaveLength(7);
    wait(1);
    expect(texts(container)).toEqual([]);
    expect(getByText("HONNE ONLY")).toBeTruthy();
  });

  it("follows solo changes, keeping each bubble's mode from its arrival", async () => {
    const { container } = render(<HonneOverlay />);
    quip("normal");
    act(() => void setHonneSolo(true));
    expect(container.querySelector(".tvo-honne-veil")).not.toBeNull();
    quip("solo");
    const [first, second] = [...container.querySelectorAll<HTMLElement>(".tvo-honne-bubble")];
    expect([first.style.animationDuration, first.style.maxWidth, first.style.fontSize]).toEqual(["6000ms", "340px", "13px"]);
    expect(second.style.animationDuration).toBe("8500ms");
    wait(6000);
    expect(texts(container)).toEqual(["solo"]);
    act(() => void setHonneSolo(false));
    expect(container.querySelector(".tvo-honne-veil")).toBeNull();
  });

  it("stops listening and cancels its timers when unmounted", () => {
    const { unmount } = render(<HonneOverlay />);
    quip("x");
    unmount();
    expect(vi.getTimerCount()).toBe(0);
    quip("y");
  });
});

describe("bubble placement", () => {
  it.each([
    [false, 0, { top: 18, left: 14, tiltDeg: -5, scale: 1 }],
    [false, 0.999999, { top: 68, left: 82, tiltDeg: 5, scale: 1 }],
    [true, 0, { top: 14, left: 10, tiltDeg: -5, scale: 1.1 }],
    [true, 0.999999, { top: 80, left: 88, tiltDeg: 5, scale: 1.6 }],
  ])("solo %j with draws at %d spans its range", (solo, r, expected) => {
    const b = makeBubble({ id: "honne-u-1-0", text: "t", kind: "inner-opposite", createdAt: 0 }, solo, () => r);
    for (const [k, v] of Object.entries(expected)) expect(b[k as keyof typeof expected]).toBeCloseTo(v, 3);
  });
});
