import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { resetBoardStore, useBoardStore } from "../../../session/boardStore";
import { resetGraphStore } from "../../../graph/graphStore";
import type { SpeechEngineCallbacks } from "../../../session/recording/speechEngine";

const engine = vi.hoisted(() => ({
  callbacks: null as SpeechEngineCallbacks | null,
  start: async () => {},
  stop: () => {},
  bumpAndResetBuffer: () => {},
}));
vi.mock("../../../session/recording/speechEngine", () => ({
  useSpeechEngine: (c: SpeechEngineCallbacks) => {
    engine.callbacks = c;
    return { ...engine, runtimeEngine: "webspeech", audioLevelRef: { current: 0 } };
  },
}));

const { useSpeechPipeline } = await import("./useSpeechPipeline");
const { HIDDEN_FALLBACK_MS } = await import("../../../ui/perFrame");
/** The next frame, or the hidden window's fallback: the view is drawn by then. */
const nextFrame = () => act(async () => void (await vi.advanceTimersByTimeAsync(HIDDEN_FALLBACK_MS)));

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
  it("renders what the engine delivers, a burst of it once, and ends a view's stop with the summary, a click event's stop without", async () => {
    const onStopSummary = vi.fn();
    let renders = 0;
    const { result } = renderHook(() => {
      renders++;
      return useSpeechPipeline({ askConfirm: async () => true, onLogReset: () => {}, boardKind: "board", onStopSummary });
    });
    await act(async () => result.current.handleStart());
    await nextFrame();
    expect(result.current.recordingState).toBe("recording");
    const before = renders;
    const texts = ["予算の見直しをします", "日程は来週に決めます", "担当者を確認します"];
    // Each in a task of its own, as an engine delivers them.
    texts.forEach((text, i) => act(() => engine.callbacks!.onResult({ id: `u-${i + 1}`, text, trigger: null, isFinal: true })));
    // Saving and the test hook read the log as it stands; the views draw it in the next frame, once.
    expect(result.current.live.entries().map((e) => e.text)).toEqual(texts);
    await nextFrame();
    expect(result.current.entries.map((e) => e.text)).toEqual(texts);
    expect(renders - before).toBe(1);
    expect(engine.callbacks!.isTranscriptMode()).toBe(false);

    act(() => (result.current.handleStop as (e: unknown) => void)(new MouseEvent("click")));
    await act(async () => void (await vi.advanceTimersByTimeAsync(1000)));
    expect(onStopSummary).not.toHaveBeenCalled();
    act(() => result.current.handleStop({ summary: true }));
    await act(async () => void (await vi.advanceTimersByTimeAsync(1000)));
    expect(onStopSummary).toHaveBeenCalledTimes(1);
    await nextFrame();
    expect(result.current.recordingState).toBe("idle");
  });
});
