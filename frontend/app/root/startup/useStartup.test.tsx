import { act, cleanup, renderHook } from "@testing-library/react";
import { StrictMode, type ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { reportEngine } from "../../../ai/engineState";
import type { StartupFound, StartupHooks, StartupResult } from "../../workspace/startup";
import type { Workspace } from "../../workspace/workspace";

const found = { folder: { step: "", error: null }, activeText: null } as StartupFound;
const fake = vi.hoisted(() => ({
  finishStartupReads: vi.fn<() => Promise<StartupFound>>(),
  applyStartup: vi.fn<(ws: unknown, hooks: StartupHooks, found: StartupFound) => StartupResult>(),
  switchVaultFolder: vi.fn<(ws: unknown, hooks: StartupHooks, path: string) => Promise<StartupResult>>(),
  warmUp: vi.fn<() => Promise<string>>(),
  shouldWarmUp: vi.fn(() => true),
}));
vi.mock("../../workspace/startup", () => ({
  finishStartupReads: fake.finishStartupReads,
  applyStartup: fake.applyStartup,
  switchVaultFolder: fake.switchVaultFolder,
}));
vi.mock("../../../ai/warmUp", () => ({ warmUpLocalModel: fake.warmUp, shouldWarmUp: fake.shouldWarmUp }));
vi.mock("../../workspace/vaultPort", () => ({ getVaultPath: () => "/home/u/Notes" }));

const { useStartup } = await import("./useStartup");

const ws = {} as Workspace;
function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}
function mount(wrapper?: (p: { children: ReactNode }) => ReactNode) {
  const ui = { setShowHome: vi.fn(), setNotice: vi.fn() };
  const view = renderHook(() => useStartup(ws, ui), { wrapper });
  return { ...view, ui };
}

beforeEach(() => {
  reportEngine(null);
  fake.finishStartupReads.mockReset().mockResolvedValue(found);
  fake.applyStartup.mockReset().mockReturnValue({ notice: null });
  fake.switchVaultFolder.mockReset().mockResolvedValue({ notice: null });
  fake.warmUp.mockReset().mockResolvedValue("reached");
  fake.shouldWarmUp.mockReset().mockReturnValue(true);
});
afterEach(cleanup);

describe("the start-up hook", () => {
  it.each([
    ["after the reads", undefined],
    ["with the reads in ahead", found],
  ])("with the model switch off never raises the warm-up flag, %s", async (_, ahead) => {
    fake.shouldWarmUp.mockReturnValue(false);
    fake.warmUp.mockResolvedValue("skipped");
    const seen: boolean[] = [];
    const ui = { setShowHome: vi.fn(), setNotice: vi.fn() };
    const { result } = renderHook(() => {
      const start = useStartup(ws, ui, ahead);
      seen.push(start.warmingUp);
      return start;
    });
    await act(async () => {});
    expect(result.current.ready).toBe(true);
    expect(seen).not.toContain(true);
  });

  it.each([
    ["reached", true],
    ["unreachable", false],
    ["skipped", null],
  ])("is ready once start-up ends, warms up, and a %s warm-up leaves the engine state %s", async (outcome, reached) => {
    const warm = deferred<string>();
    fake.warmUp.mockReturnValue(warm.promise);
    const { result } = mount();
    expect(result.current.ready).toBe(false);
    await act(async () => {});
    expect(result.current).toMatchObject({ ready: true, warmingUp: true, engineReached: null });
    await act(async () => warm.resolve(outcome));
    expect(result.current).toMatchObject({ warmingUp: false, engineReached: reached });
  });

  it("counts a failed warm-up as unreachable and a failed start-up as a notice, ready all the same", async () => {
    fake.applyStartup.mockImplementation(() => {
      throw "フォルダを作成できません";
    });
    fake.warmUp.mockRejectedValue(new Error("boom"));
    const { result, ui } = mount();
    await act(async () => {});
    expect(ui.setNotice).toHaveBeenCalledWith("フォルダを作成できません");
    expect(result.current).toMatchObject({ ready: true, warmingUp: false, engineReached: false });
  });

  it("runs once under StrictMode's double effects", async () => {
    mount(StrictMode);
    await act(async () => {});
    expect(fake.applyStartup).toHaveBeenCalledTimes(1);
    expect(fake.warmUp).toHaveBeenCalledTimes(1);
  });

  it("opens the stored folder when the first-run dialog closes, only after start-up is through", async () => {
    const run = deferred<StartupFound>();
    fake.finishStartupReads.mockReturnValue(run.promise);
    fake.applyStartup.mockImplementation((_ws, hooks) => {
      hooks.openOnboarding();
      hooks.setShowHome(false);
      return { notice: null };
    });
    fake.switchVaultFolder.mockImplementation(async (_ws, hooks) => {
      hooks.setVaultFolder("/home/u/Notes");
      return { notice: "移行に失敗しました" };
    });
    const { result, ui } = mount();
    await act(async () => {});
    expect(result.current.ready).toBe(false);

    act(() => result.current.finishOnboarding());
    await act(async () => {});
    expect(fake.switchVaultFolder).not.toHaveBeenCalled();

    await act(async () => run.resolve(found));
    expect(ui.setShowHome).toHaveBeenCalledWith(false);
    expect(fake.switchVaultFolder).toHaveBeenCalledWith(ws, expect.anything(), "/home/u/Notes");
    expect(result.current.vaultFolder).toBe("/home/u/Notes");
    expect(ui.setNotice).toHaveBeenCalledWith("移行に失敗しました");
  });
});
