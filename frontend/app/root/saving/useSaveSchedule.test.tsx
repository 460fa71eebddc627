import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useCelestialStore } from "../../../celestial/celestial";
import { resetBoardStore, useBoardStore } from "../../../session/boardStore";
import { resetGraphStore, useGraphStore } from "../../../graph/graphStore";
import type { LogEntry } from "../../../model/types";
import { listen } from "../../../platform/ipc";
import { QUIT_READY_EVENT, QUIT_REQUESTED_EVENT } from "../../../platform/quitFlush";
import { installFakeIpc, type FakeIpc } from "../../../platform/testing";
import { useSaveSchedule, type SavingWorkspace } from "./useSaveSchedule";

let ipc: FakeIpc;
let ws: { [K in keyof SavingWorkspace]: ReturnType<typeof vi.fn> };

let renders = 0;

/** The recording's log: its changes reach listeners at once, without a render of the host. */
function fakeLog() {
  let entries: LogEntry[] = [];
  const listeners = new Set<() => void>();
  return {
    entries: () => entries,
    subscribe(l: () => void) {
      listeners.add(l);
      return () => void listeners.delete(l);
    },
    set(next: LogEntry[]) {
      entries = next;
      for (const l of listeners) l();
    },
  };
}
let log: ReturnType<typeof fakeLog>;

function mount(ready: boolean) {
  return renderHook(
    (p: { ready: boolean }) => {
      renders++;
      useSaveSchedule(ws as unknown as SavingWorkspace, p.ready, log);
    },
    { initialProps: { ready } },
  );
}

beforeEach(() => {
  resetBoardStore();
  resetGraphStore();
  useCelestialStore.getState().reset();
  ipc = installFakeIpc();
  log = fakeLog();
  ws = { scheduleSave: vi.fn(), cancelTimers: vi.fn(), flushPending: vi.fn(async () => {}), vaultPass: vi.fn(async () => {}), checkActiveFile: vi.fn(async () => {}) };
});
afterEach(() => {
  cleanup();
  ipc.uninstall();
});

describe("the save schedule", () => {
  it("saves after each watched change once ready, without drawing its host again, and stops its timers on unmount", () => {
    const view = mount(false);
    act(() => void useGraphStore.getState().addManualNode({ x: 0, y: 0 }, "予算"));
    expect(ws.scheduleSave).not.toHaveBeenCalled();

    view.rerender({ ready: true });
    expect(ws.scheduleSave).toHaveBeenCalledTimes(1);
    const changes: [string, () => void][] = [
      ["graph", () => void useGraphStore.getState().addManualNode({ x: 0, y: 0 }, "日程")],
      ["boards", () => useBoardStore.setState({ boards: [{ id: "b-1", name: "定例", kind: "board", createdAt: 1, updatedAt: 1 }] })],
      ["celestial", () => useCelestialStore.setState((s) => ({ structureVersion: s.structureVersion + 1 }))],
      ["log", () => log.set([{ id: "l-1", text: "はい", trigger: null, nodeIds: [] }])],
    ];
    for (const [what, change] of changes) {
      const before = ws.scheduleSave.mock.calls.length;
      const drawn = renders;
      act(change);
      expect(ws.scheduleSave.mock.calls.length, what).toBe(before + 1);
      expect(renders, what).toBe(drawn);
    }
    // A change to what is not saved (the node being edited, a log change that leaves the list) schedules nothing.
    const before = ws.scheduleSave.mock.calls.length;
    act(() => useGraphStore.setState({ editingNodeId: "n-1" }));
    act(() => log.set(log.entries()));
    expect(ws.scheduleSave.mock.calls.length).toBe(before);
    view.unmount();
    expect(ws.cancelTimers).toHaveBeenCalled();
  });

  it("writes the waiting save before answering the shell's quit request", async () => {
    mount(true);
    await act(async () => {});
    const ready = vi.fn();
    await listen(QUIT_READY_EVENT, ready);
    await act(async () => ipc.fire(QUIT_REQUESTED_EVENT));
    await vi.waitFor(() => expect(ready).toHaveBeenCalled());
    expect(ws.flushPending).toHaveBeenCalledTimes(1);
  });

  it("reads the vault again on focus and when the page becomes visible, not before ready", () => {
    const view = mount(false);
    window.dispatchEvent(new Event("focus"));
    expect(ws.vaultPass).not.toHaveBeenCalled();
    view.rerender({ ready: true });
    window.dispatchEvent(new Event("focus"));
    document.dispatchEvent(new Event("visibilitychange"));
    expect(ws.vaultPass).toHaveBeenCalledTimes(2);
    view.unmount();
    window.dispatchEvent(new Event("focus"));
    expect(ws.vaultPass).toHaveBeenCalledTimes(2);
  });
});
