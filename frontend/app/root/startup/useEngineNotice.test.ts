import { act, renderHook } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";

const fake = vi.hoisted(() => ({ installed: false, stored: new Map<string, unknown>() }));
vi.mock("../../../ai/engine", () => ({ isEngineInstalled: async () => fake.installed }));
vi.mock("../../../settings/settingsStore", () => ({
  readSetting: (k: string) => fake.stored.get(k) ?? null,
  writeSetting: async (k: string, v: unknown) => void fake.stored.set(k, v),
  removeSetting: async (k: string) => void fake.stored.delete(k),
}));

import { ENGINE_NOTICE_DISMISSED_KEY, useEngineNotice } from "./useEngineNotice";

beforeEach(() => {
  fake.installed = false;
  fake.stored.clear();
});

const mount = (reached: boolean | null, missing = false) =>
  renderHook(({ r, m }) => useEngineNotice(r, m), { initialProps: { r: reached, m: missing } });

describe("the engine notice", () => {
  it.each([
    [false, false, false, "not-installed"],
    [false, false, true, "not-running"],
    [true, true, true, "model-missing"],
    [true, false, true, null],
    [null, false, false, null],
  ] as const)("reached %s, model missing %s, installed %s: %s", async (reached, missing, installed, kind) => {
    fake.installed = installed;
    const { result } = mount(reached, missing);
    await act(async () => {});
    expect(result.current.shown).toBe(kind);
  });

  it("stays closed across starts until the engine's state changes, and a working engine ends the dismissal", async () => {
    const first = mount(false);
    await act(async () => {});
    act(() => first.result.current.dismiss());
    expect(first.result.current.shown).toBeNull();
    expect(fake.stored.get(ENGINE_NOTICE_DISMISSED_KEY)).toBe("not-installed");
    first.unmount();

    const again = mount(false);
    await act(async () => {});
    expect(again.result.current.shown).toBeNull();
    // Installed since, still silent: a new state, so the notice is back.
    fake.installed = true;
    again.rerender({ r: true, m: false });
    again.rerender({ r: false, m: false });
    await act(async () => {});
    expect(again.result.current.shown).toBe("not-running");
    expect(fake.stored.has(ENGINE_NOTICE_DISMISSED_KEY)).toBe(false);
  });
});
