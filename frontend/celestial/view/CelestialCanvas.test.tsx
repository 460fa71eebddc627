import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useCelestialStore } from "../celestial";
import { body } from "../testing";
import type { CelestialState } from "../../model/celestialTypes";
import CelestialCanvas from "./CelestialCanvas";

// A saved universe as a board file holds it: one system with its sun, a planet and a moon.
function saved(prefix: string, sunLabel: string): CelestialState {
  const now = Date.now();
  const sunId = `planet-1-${prefix}`;
  const at = { solarSystemId: `sys-${prefix}`, createdAt: now, lastMentionedAt: now };
  return {
    bodies: [
      body({ id: sunId, type: "sun", label: sunLabel, x: 0, y: 0, ...at }),
      body({ id: `planet-2-${prefix}`, type: "planet", label: "予算", x: 120, y: 0, parentId: sunId, orbitRadius: 120, orbitSpeed: 0.0002, ...at }),
      body({ id: `moon-3-${prefix}`, type: "moon", label: "日程", x: -80, y: 40, ...at }),
    ],
    solarSystems: [{ id: `sys-${prefix}`, sunId, centerX: 0, centerY: 0, createdAt: now }],
    wormholes: [],
    camera: { x: 310, y: -20, zoom: 0.8 },
  };
}

/** Waits until the view's frames have drawn what `check` looks for. */
const drawnSoon = (check: () => unknown) => act(() => vi.waitFor(check));

/** Each planet or sun element: its label, whether it shows, and its centre on screen. */
function drawn(container: HTMLElement) {
  return [...container.querySelectorAll<HTMLElement>(".tvo-cel-body")].map((el) => {
    const m = /translate3d\(([-\d.]+)px, ([-\d.]+)px/.exec(el.style.transform);
    const r = parseFloat(el.style.width) / 2;
    return {
      label: el.textContent,
      shown: el.style.display !== "none",
      centre: m ? [Number(m[1]) + r, Number(m[2]) + r] : null,
    };
  });
}

/** The labels are drawn, every element shows at a finite place, and the sun lies inside the view. */
function expectDrawn(container: HTMLElement, labels: string[]) {
  const seen = drawn(container);
  expect(seen.map((b) => b.label).sort()).toEqual([...labels].sort());
  for (const b of seen) {
    expect(b.shown).toBe(true);
    expect(b.centre?.every(Number.isFinite)).toBe(true);
  }
  const [x, y] = seen.find((b) => b.label === labels[0])!.centre!;
  // The view is 800 x 600 until measured.
  expect(x >= 0 && x <= 800 && y >= 0 && y <= 600).toBe(true);
  expect(container.querySelector(".tvo-cel-empty")).toBeNull();
  return seen;
}

beforeEach(() => {
  localStorage.setItem("tessivo_celestial_tutorialdone", "true");
  useCelestialStore.getState().reset();
});
afterEach(() => cleanup());

describe("a restored celestial board", () => {
  it("is drawn when the view mounts after the restore, as on a start with the board active", async () => {
    useCelestialStore.getState().restoreFromSnapshot(saved("a", "火星探査"));
    const { container } = render(<CelestialCanvas />);
    await drawnSoon(() => expectDrawn(container, ["火星探査", "予算"]));
  });

  it("replaces what the mounted view draws, also when the structure version stays 0", async () => {
    const { container } = render(<CelestialCanvas />);
    await drawnSoon(() => expect(container.querySelector(".tvo-cel-empty")).not.toBeNull());
    expect(drawn(container)).toEqual([]);

    act(() => useCelestialStore.getState().restoreFromSnapshot(saved("a", "火星探査")));
    await drawnSoon(() => expectDrawn(container, ["火星探査", "予算"]));

    act(() => useCelestialStore.getState().restoreFromSnapshot(saved("b", "社員旅行")));
    expect(useCelestialStore.getState().structureVersion).toBe(0);
    // Past the first fit, the board's own camera places it: (0 × 0.8 + 400 + 310, 0 × 0.8 + 300 − 20).
    await drawnSoon(() => {
      const seen = expectDrawn(container, ["社員旅行", "予算"]);
      expect(seen.find((b) => b.label === "社員旅行")!.centre!.map(Math.round)).toEqual([710, 280]);
    });
  });
});
