import { act, cleanup, renderHook } from "@testing-library/react";
import type { Node, ReactFlowInstance, Viewport } from "@xyflow/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { BoardViewport, GraphNode } from "../../model/types";
import { emptySnapshot } from "../../model/boards";
import { useBoardStore } from "../../session/boardStore";
import { useGraphStore } from "../graphStore";
import { useBoardPlacement } from "./useBoardPlacement";
import { READABLE_ZOOM } from "./readablePlacement";
import { showsAll, type Box } from "./visibleArea";

afterEach(cleanup);
beforeEach(() => {
  useBoardStore.setState({ snapshots: { a: emptySnapshot(), b: emptySnapshot() } });
  useGraphStore.setState({ nodes: [] });
});

// The canvas is 1000 x 600 with its left 300 px covered.
const AREA: Box = { x: 300, y: 0, width: 700, height: 600 };

function fakeFlow(start: Viewport) {
  let current = start;
  const setViewport = vi.fn((v: Viewport) => {
    current = v;
    return Promise.resolve(true);
  });
  const flow = { getViewport: () => current, setViewport } as unknown as ReactFlowInstance<Node>;
  return { flow, setViewport };
}

function placed(flow: ReactFlowInstance<Node>, board: string, saved: BoardViewport | undefined) {
  const setFollowMode = vi.fn();
  const onBoardSwitch = vi.fn();
  const moves = {
    active: { current: false },
    mark: vi.fn(),
    centerOn: vi.fn(),
    fit: vi.fn(),
    area: () => AREA,
    heading: () => null,
    place: vi.fn(),
    chosenByUser: { current: false },
  };
  const h = renderHook(
    (p: { board: string; saved: BoardViewport | undefined }) =>
      useBoardPlacement({ flow, activeBoardId: p.board, savedViewport: p.saved, moves, setFollowMode, onBoardSwitch }),
    { initialProps: { board, saved } },
  );
  act(() => h.result.current.onFlowInit());
  return { h, setFollowMode, onBoardSwitch, moves };
}

const node = (id: string, x: number, y: number): GraphNode => ({ id, type: "tessivoNode", position: { x, y }, measured: { width: 100, height: 50 }, data: { label: id, trigger: null } });

describe("board placement", () => {
  it("leaves a canvas that opened on the saved viewport where it is, and moves it on a switch", () => {
    const saved = { x: 40, y: 40, zoom: 0.6, followMode: false };
    const { flow, setViewport } = fakeFlow({ x: 40, y: 40, zoom: 0.6 });
    const { h, setFollowMode, onBoardSwitch } = placed(flow, "a", saved);
    expect(setViewport).not.toHaveBeenCalled();
    expect(setFollowMode).toHaveBeenLastCalledWith(false);
    expect(onBoardSwitch).toHaveBeenCalledTimes(1);
    expect(h.result.current.placedBoard.current).toBe("a");

    const other = { x: -120, y: 10, zoom: 1.2, followMode: true };
    h.rerender({ board: "b", saved: other });
    expect(setViewport).toHaveBeenCalledWith({ x: -120, y: 10, zoom: 1.2 });
    expect(setFollowMode).toHaveBeenLastCalledWith(true);
  });

  it("moves a canvas that is elsewhere to the saved viewport", () => {
    const { flow, setViewport } = fakeFlow({ x: 0, y: 0, zoom: 1 });
    placed(flow, "a", { x: 40, y: 40, zoom: 0.8, followMode: true });
    expect(setViewport).toHaveBeenCalledWith({ x: 40, y: 40, zoom: 0.8 });
  });

  it.each<[string, BoardViewport | undefined]>([
    ["no saved viewport", undefined],
    ["the top-left origin that unplaced boards were given", { x: 0, y: 0, zoom: 1, followMode: true }],
    ["a saved viewport whose nodes all lie under the covered strip", { x: 100, y: 100, zoom: 1, followMode: false }],
    ["a viewport the program placed too small to read", { x: 400, y: 10, zoom: 0.36, followMode: true }],
    ["one from before the user's choice was saved, too small to read", { x: 400, y: 10, zoom: 0.36, followMode: true, chosenByUser: false }],
  ])("places the nodes readably in the uncovered canvas with %s", (_, saved) => {
    useGraphStore.setState({ nodes: [node("n1", 0, 0), node("n2", 50, 200)] });
    const { flow, setViewport } = fakeFlow({ x: 0, y: 0, zoom: 1 });
    const { setFollowMode, moves } = placed(flow, "a", saved);
    expect(setViewport).not.toHaveBeenCalled();
    const [v] = moves.place.mock.calls[0] as [Viewport];
    expect(v.zoom).toBeGreaterThanOrEqual(READABLE_ZOOM);
    expect(showsAll([{ x: 0, y: 0, width: 150, height: 250 }], v, AREA)).toBe(true);
    expect(setFollowMode).toHaveBeenLastCalledWith(true);
    expect(moves.chosenByUser.current).toBe(false);
  });

  it.each<[string, BoardViewport]>([
    ["chosen by the user", { x: 400, y: 10, zoom: 0.3, followMode: true, chosenByUser: true }],
    ["left with follow mode off (saved before the choice was)", { x: 400, y: 10, zoom: 0.3, followMode: false }],
  ])("keeps a small viewport %s", (_, saved) => {
    useGraphStore.setState({ nodes: [node("n1", 0, 0), node("n2", 50, 200)] });
    const { flow, setViewport } = fakeFlow({ x: 0, y: 0, zoom: 1 });
    const { moves } = placed(flow, "a", saved);
    expect(setViewport).toHaveBeenCalledWith({ x: 400, y: 10, zoom: 0.3 });
    expect(moves.place).not.toHaveBeenCalled();
    expect(moves.chosenByUser.current).toBe(true);
  });

  it("puts the origin of an empty board at the middle of the uncovered canvas", () => {
    const { flow, setViewport } = fakeFlow({ x: 0, y: 0, zoom: 1 });
    placed(flow, "a", undefined);
    expect(setViewport).toHaveBeenCalledWith({ x: 650, y: 300, zoom: 1 });
  });

  it("places a board read from its file again once its snapshot is in, and counts it placed only then", () => {
    useBoardStore.setState({ snapshots: {} });
    const { flow } = fakeFlow({ x: 0, y: 0, zoom: 1 });
    const { h, moves, onBoardSwitch } = placed(flow, "a", undefined);
    expect(h.result.current.placedBoard.current).toBeNull();
    useGraphStore.setState({ nodes: [node("n1", 400, 0)] });
    act(() => useBoardStore.setState({ snapshots: { a: emptySnapshot() } }));
    const [v] = moves.place.mock.lastCall as [Viewport];
    expect(showsAll([{ x: 400, y: 0, width: 100, height: 50 }], v, AREA)).toBe(true);
    expect(onBoardSwitch).toHaveBeenCalledTimes(1);
    expect(h.result.current.placedBoard.current).toBe("a");
  });
});
