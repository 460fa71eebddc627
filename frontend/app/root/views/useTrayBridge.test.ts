import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeIpc, type FakeIpc } from "../../../platform/testing";
import { trayTitleFor, useTrayBridge } from "./useTrayBridge";

let ipc: FakeIpc;
const titles = () => ipc.calls.filter((c) => c.name === "set_tray_title").map((c) => c.args.title);
const windowCalls = () => ipc.calls.filter((c) => c.name.startsWith("plugin:window|")).map((c) => c.name);

beforeEach(() => {
  ipc = installFakeIpc();
  ipc.on("set_tray_title", () => null);
  ipc.on("plugin:window|show", () => null);
  ipc.on("plugin:window|set_focus", () => null);
});
afterEach(() => {
  cleanup();
  ipc.uninstall();
});

describe("the tray title", () => {
  it.each([
    ["", ""],
    ["予算", "📍 予算"],
    ["あ".repeat(30), "📍 " + "あ".repeat(24)],
    // 24 UTF-16 units, a pair never split.
    ["😀".repeat(30), "📍 " + "😀".repeat(12)],
    ["a" + "😀".repeat(30), "📍 a" + "😀".repeat(11)],
  ])("of %j is %j", (label, title) => expect(trayTitleFor(label)).toBe(title));
});

describe("the tray bridge", () => {
  it("follows the topic, toggles the mini view and brings the window back until unmounted", async () => {
    const togglePip = vi.fn();
    const view = renderHook((p: { topic: string }) => useTrayBridge(p.topic, togglePip), { initialProps: { topic: "" } });
    await act(async () => {});
    view.rerender({ topic: "来期の採用" });
    await act(async () => {});
    expect(titles()).toEqual(["", "📍 来期の採用"]);

    ipc.fire("tessivo://toggle-pip");
    expect(togglePip).toHaveBeenCalledTimes(1);
    ipc.fire("tessivo://show-window");
    await vi.waitFor(() => expect(windowCalls()).toEqual(["plugin:window|show", "plugin:window|set_focus"]));

    view.unmount();
    await act(async () => {});
    ipc.fire("tessivo://toggle-pip");
    expect(togglePip).toHaveBeenCalledTimes(1);
  });

  it("keeps working when the shell has no tray", async () => {
    ipc.handlers.delete("set_tray_title");
    const togglePip = vi.fn();
    renderHook(() => useTrayBridge("予算", togglePip));
    await act(async () => {});
    ipc.fire("tessivo://toggle-pip");
    expect(togglePip).toHaveBeenCalledTimes(1);
  });
});
