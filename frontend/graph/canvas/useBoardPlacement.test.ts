import { act, cleanup, renderHook } from "@testing-library/react";
import type { Node, ReactFlowInstance, Viewport } from "@xyflow/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { BoardViewport } from "../../model/types";
import { useBoardPlacement } from "./useBoardPlacement";

afterEach(cleanup);

function fakeFlow(start: Viewport) {
  let current = start;
  const setViewport = vi.fn((v: Viewport) => {
    current = v;
    return Promise.resolve(true);
  });
  const flow = { getViewport: () => current, setViewport } as unknown as ReactFlowInstance<Node>;
  return { flow, setViewport };
}

function placed(flow: ReactFlowInstance<Node>, board: string, saved: BoardViewport) {
  const setFollowMode = vi.fn();
  const onBoardSwitch = vi.fn();
  const moves = { active: { current: false }, mark: vi.fn(), centerOn: vi.fn() };
  const h = renderHook((p: { board: string; saved: BoardViewport }) =>
    useBoardPlacement({
      flow,
      containerRef: { current: null },
      activeBoardId: p.board,
      savedViewport: p.saved,
      moves,
      setFollowMode,
      onBoardSwitch,
    }),
    { initialProps: { board, saved } },
  );
  act(() => h.result.current());
  return { h, setFollowMode, onBoardSwitch };
}

describe("board placement", () => {
  it("leaves a canvas that opened on the saved viewport where it is, and moves it on a switch", () => {
    const saved = { x: 40, y: 40, zoom: 0.6, followMode: false };
    const { flow, setViewport } = fakeFlow({ x: 40, y: 40, zoom: 0.6 });
    const { h, setFollowMode, onBoardSwitch } = placed(flow, "a", saved);
    expect(setViewport).not.toHaveBeenCalled();
    expect(setFollowMode).toHaveBeenLastCalledWith(false);
    expect(onBoardSwitch).toHaveBeenCalledTimes(1);

    const other = { x: -120, y: 10, zoom: 1.2, followMode: true };
    h.rerender({ board: "b", saved: other });
    expect(setViewport).toHaveBeenCalledWith({ x: -120, y: 10, zoom: 1.2 });
    expect(setFollowMode).toHaveBeenLastCalledWith(true);
  });

  it("moves a canvas that is elsewhere to the saved viewport", () => {
    const { flow, setViewport } = fakeFlow({ x: 0, y: 0, zoom: 1 });
    placed(flow, "a", { x: 40, y: 40, zoom: 0.6, followMode: true });
    expect(setViewport).toHaveBeenCalledWith({ x: 40, y: 40, zoom: 0.6 });
  });
});
