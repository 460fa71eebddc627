import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { resetBoardStore, useBoardStore } from "../../session/boardStore";
import { resetGraphStore } from "../../graph/graphStore";
import type { SpeechEngineCallbacks } from "../../session/recording/speechEngine";

const engine = vi.hoisted(() => ({
  callbacks: null as SpeechEngineCallbacks | null,
  start: async () => {},
  stop: () => {},
  bumpAndResetBuffer: () => {},
}));
vi.mock("../../session/recording/speechEngine", () => ({
  useSpeechEngine: (c: SpeechEngineCallbacks) => {
    engine.callbacks = c;
    return { ...engine, runtimeEngine: "webspeech", audioLevelRef: { current: 0 } };
  },
}));

const { useSpeechPipeline } = await import("./useSpeechPipeline");

const BOARD = "board-1-abcde";
beforeEach(() => {
  vi.useFakeTimers();
  localStorage.setItem("tessivo_ai_enabled", "false");
  resetGraphStore();
  resetBoardStore();
  useBoardStore.setState({
    boards: [{ id: BOARD, name: "週次定例", kind: "board", createdAt: 1, updatedAt: 1 }],
    openTabIds: [BOARD],
    activeBoardId: BOARD,
  });
});
afterEach(() => vi.useRealTimers());

describe("the pipeline hook", () => {
  it("renders what the engine delivers and ends a view's stop with the summary, a click event's stop without", async () => {
    const onStopSummary = vi.fn();
    const { result } = renderHook(() =>
      useSpeechPipeline({ askConfirm: async () => true, onLogReset: () => {}, boardKind: "board", onStopSummary }),
    );
    await act(async () => result.current.handleStart());
    expect(result.current.recordingState).toBe("recording");
    act(() => engine.callbacks!.onResult({ id: "u-1", text: "予算の見直しをします", trigger: null, isFinal: true }));
    expect(result.current.entries.map((e) => e.text)).toEqual(["予算の見直しをします"]);
    expect(engine.callbacks!.isTranscriptMode()).toBe(false);

    act(() => (result.current.handleStop as (e: unknown) => void)(new MouseEvent("click")));
    await act(async () => void (await vi.advanceTimersByTimeAsync(1000)));
    expect(onStopSummary).not.toHaveBeenCalled();
    act(() => result.current.handleStop({ summary: true }));
    await act(async () => void (await vi.advanceTimersByTimeAsync(1000)));
    expect(onStopSummary).toHaveBeenCalledTimes(1);
    expect(result.current.recordingState).toBe("idle");
  });
});
