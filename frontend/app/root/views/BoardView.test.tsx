import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { RecordingSession } from "../recording/useRecordingSession";

type Props = Record<string, unknown>;
const seen = vi.hoisted(() => ({ props: {} as Record<string, Props> }));
vi.mock("./lazyViews", () => {
  const view = (name: string) => (p: Props) => {
    seen.props[name] = p;
    return <div data-testid={name} onClick={() => (p.onEntryClick as ((id: string) => void) | undefined)?.("l-1")} />;
  };
  return { CelestialCanvas: view("celestial"), TranscriptView: view("transcript"), LogSidebar: view("log") };
});
vi.mock("../../workspace/liveCanvasLazy", () => ({
  default: (p: Props) => {
    seen.props.canvas = p;
    (p.onFocusNodeReady as (fn: (id: string) => void) => void)(focus);
    return <div data-testid="canvas" />;
  },
}));
const focus = vi.fn();

const { BoardView } = await import("./BoardView");

function session(): RecordingSession {
  return {
    pipeline: { recordingState: "recording", entries: [], interimText: "", activeId: null, setActiveId: vi.fn(), aiErrorMsg: null },
    phase: "listening",
    announcement: null,
    announce: vi.fn(),
    resetKey: 3,
    canvas: { current: { viewport: null, focus: null, png: null } },
    startRecording: vi.fn(),
    stopFromView: vi.fn(),
  } as unknown as RecordingSession;
}

const fixed = { boardId: "b-1", snapshot: undefined, setCanvasMode: () => {}, sideOpen: true, setSideOpen: () => {}, onOpenSettings: () => {} };

afterEach(cleanup);

describe("the board view", () => {
  it.each([
    ["celestial", ["celestial"]],
    ["transcript", ["transcript"]],
    ["board", ["log", "canvas"]],
  ])("of a %s board shows %j", async (kind, shown) => {
    const s = session();
    render(<BoardView {...fixed} kind={kind} session={s} canvasMode="select" />);
    // The log fills in once the canvas's first frame is painted.
    if (kind === "board") {
      expect(screen.queryByTestId("log")).toBeNull();
      await screen.findByTestId("log");
    }
    for (const id of ["celestial", "transcript", "log", "canvas"]) expect(!!screen.queryByTestId(id), id).toBe(shown.includes(id));
    const main = seen.props[shown.at(-1)!];
    expect(main).toMatchObject({ isRecording: true, recordingPhase: "listening" });
  });

  it("focuses the canvas on a clicked log entry and hands the log the reset key", async () => {
    const s = session();
    render(<BoardView {...fixed} kind="board" session={s} canvasMode="hand" />);
    fireEvent.click(await screen.findByTestId("log"));
    expect(s.pipeline.setActiveId).toHaveBeenCalledWith("l-1");
    expect(focus).toHaveBeenCalledWith("l-1");
    expect(seen.props.log).toMatchObject({ resetKey: 3, boardId: "b-1", boardKind: "board" });
    expect(seen.props.canvas).toMatchObject({ canvasMode: "hand", activeBoardId: "b-1" });
  });
});
