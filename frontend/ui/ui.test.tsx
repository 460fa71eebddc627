import { act, cleanup, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ContextMenu } from "./ContextMenu";
import { clampToWindow } from "./menuTypes";
import { useConfirm } from "./useConfirm";

afterEach(cleanup);

describe("menus", () => {
  it.each([
    [10, 10, 10, 10],
    [1014, 10, 796, 10],
    [10, 760, 10, 440],
  ])("a 220 x 320 menu opened at (%i, %i) in a 1024 x 768 window sits at (%i, %i)", (x, y, ex, ey) => {
    expect(clampToWindow(x, y, 220, 320, 1024, 768)).toEqual({ x: ex, y: ey });
  });

  it("Escape closes the context menu without running an item; choosing an item runs it and closes", () => {
    const run = vi.fn();
    const close = vi.fn();
    const { unmount } = render(<ContextMenu x={5} y={5} onClose={close} items={[{ label: "複製", onClick: run }, { separator: true }, { label: "削除", onClick: run, disabled: true }]} />);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(close).toHaveBeenCalledTimes(1);
    expect(run).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("menuitem", { name: "削除" }));
    expect(run).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("menuitem", { name: "複製" }));
    expect(run).toHaveBeenCalledTimes(1);
    expect(close).toHaveBeenCalledTimes(2);
    unmount();
  });
});

describe("confirm dialog", () => {
  function host() {
    const hook = renderHook(() => useConfirm());
    const dialog = () => render(<>{hook.result.current.dialog}</>);
    return { hook, dialog };
  }

  it("cancel resolves false, Enter resolves true", async () => {
    const { hook, dialog } = host();
    let p!: Promise<boolean>;
    act(() => {
      p = hook.result.current.askConfirm("ログを消しますか？");
    });
    const d = dialog();
    expect(screen.getByText("ログを消しますか？")).toBeTruthy();
    fireEvent.click(screen.getByText("キャンセル"));
    await expect(p).resolves.toBe(false);
    d.unmount();

    act(() => {
      p = hook.result.current.askConfirm("本当に？");
    });
    const d2 = dialog();
    fireEvent.keyDown(window, { key: "Enter" });
    await expect(p).resolves.toBe(true);
    d2.unmount();
  });

  it("a new request replaces the pending one, which resolves false", async () => {
    const { hook } = host();
    let first!: Promise<boolean>;
    act(() => {
      first = hook.result.current.askConfirm("一つ目");
    });
    act(() => {
      void hook.result.current.askConfirm("二つ目");
    });
    await expect(first).resolves.toBe(false);
  });
});
