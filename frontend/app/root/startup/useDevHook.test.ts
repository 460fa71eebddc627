import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { resetGraphStore, useGraphStore } from "../../../graph/graphStore";
import { installFakeIpc, type FakeIpc } from "../../../platform/testing";

const updater = vi.hoisted(() => ({ checkOnStartup: vi.fn(async () => {}) }));
vi.mock("../../updater/updater", () => updater);

const { useDevMode, useTestHook } = await import("./useDevHook");
const { UPDATE_CHECK_DELAY_MS, useUpdateCheck } = await import("./useUpdateCheck");

/** The title read, and the update module loaded when the check is due: its 5 s start then. */
const settle = () => act(async () => {
  await vi.advanceTimersByTimeAsync(0);
  await vi.dynamicImportSettled();
});

/** The two as the root runs them: the check waits for development mode to be known off. */
function useRootStart() {
  const dev = useDevMode();
  useUpdateCheck(dev === false);
  return dev;
}

let ipc: FakeIpc;
function withTitle(title: string) {
  ipc.on("plugin:window|title", () => title);
}

beforeEach(() => {
  vi.useFakeTimers();
  resetGraphStore();
  updater.checkOnStartup.mockClear();
  ipc = installFakeIpc();
});
afterEach(() => {
  cleanup();
  ipc.uninstall();
  vi.useRealTimers();
});

describe("development mode", () => {
  it("is off for a plain title and checks for updates 5 s after start, once", async () => {
    withTitle("Tessivo");
    const { result } = renderHook(() => useRootStart());
    expect(result.current).toBe(null);
    await settle();
    await act(async () => void (await vi.advanceTimersByTimeAsync(UPDATE_CHECK_DELAY_MS - 10)));
    expect(result.current).toBe(false);
    expect(updater.checkOnStartup).not.toHaveBeenCalled();
    await act(async () => void (await vi.advanceTimersByTimeAsync(20)));
    expect(updater.checkOnStartup).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["a Dev title", "Tessivo Dev", true],
    ["an unreadable title", null, false],
  ])("with %s (%s) is on: %s", async (_name, title, dev) => {
    if (title) withTitle(title);
    const { result } = renderHook(() => useRootStart());
    await settle();
    await act(async () => void (await vi.advanceTimersByTimeAsync(UPDATE_CHECK_DELAY_MS * 2)));
    expect(result.current).toBe(dev);
    // An unreadable title counts as off, update check included.
    expect(updater.checkOnStartup).toHaveBeenCalledTimes(dev ? 0 : 1);
  });

  it("drops the pending update check when the root unmounts", async () => {
    withTitle("Tessivo");
    const view = renderHook(() => useRootStart());
    await settle();
    await act(async () => void (await vi.advanceTimersByTimeAsync(100)));
    view.unmount();
    await vi.advanceTimersByTimeAsync(UPDATE_CHECK_DELAY_MS * 2);
    expect(updater.checkOnStartup).not.toHaveBeenCalled();
  });
});

describe("the test hook", () => {
  it("is offered in development mode only, drives the current pipeline and goes on unmount", () => {
    let analyzing = false;
    const pipeline = { current: { replayTimedSegments: vi.fn(() => "replayed"), live: { view: () => ({ isAnalyzing: analyzing }) } } };
    const view = renderHook((p: { dev: boolean }) => useTestHook(p.dev, pipeline), { initialProps: { dev: false } });
    expect(window.__TESSIVO_TEST__).toBeUndefined();

    view.rerender({ dev: true });
    expect(window.__TESSIVO_TEST_READY__).toBe(true);
    const hook = window.__TESSIVO_TEST__!;
    expect(hook.replaySegments([{ text: "はい" }])).toBe("replayed");
    expect(pipeline.current.replayTimedSegments).toHaveBeenCalledWith([{ text: "はい" }], {});
    analyzing = true;
    expect(hook.isAnalyzing()).toBe(true);
    act(() => void useGraphStore.getState().addManualNode({ x: 0, y: 0 }, "予算"));
    expect(hook.getGraphSnapshot().nodes).toHaveLength(1);

    view.unmount();
    expect(window.__TESSIVO_TEST_READY__).toBe(false);
    expect(window.__TESSIVO_TEST__).toBeUndefined();
  });
});
