// The pipeline with every sink on real stores, a recording batch runner and a fake clock.
import { afterEach, beforeEach, vi } from "vitest";
import { resetTuneCacheForTesting } from "../../../../settings/tuneParams";
import { resetBoardStore, useBoardStore } from "../../../../session/boardStore";
import { resetGraphStore, useGraphStore } from "../../../../graph/graphStore";
import type { BufferedUtterance } from "../../../../session/recording/types";
import type { BoardKind, GraphNode } from "../../../../model/types";
import type { SpeechPipeline } from "../../../../session/recording/speechPipeline";
import { createBoardPipeline, type BoardPipelineDeps } from "../boardPipeline";
import type { PipelineParams } from "../../../../session/recording/types";

export const BOARD = "board-1-abcde";
export const START = 1_000_000;

export interface Rig {
  p: SpeechPipeline;
  engine: { start: ReturnType<typeof vi.fn>; stop: ReturnType<typeof vi.fn>; bumpAndResetBuffer: ReturnType<typeof vi.fn> };
  params: PipelineParams & { [k: string]: unknown };
  /** Batches handed to the extraction, with the clock time they were handed over. */
  batches: { at: number; texts: string[]; topicIds: (string | null)[] }[];
}

export function rig(options: { kind?: BoardKind; name?: string; deps?: Partial<BoardPipelineDeps>; params?: Partial<PipelineParams> } = {}): Rig {
  useBoardStore.setState({
    boards: [{ id: BOARD, name: options.name ?? "ボード 3", kind: options.kind ?? "board", createdAt: 1, updatedAt: 1 }],
    openTabIds: [BOARD],
    activeBoardId: BOARD,
  });
  const engine = { start: vi.fn(async () => {}), stop: vi.fn(), bumpAndResetBuffer: vi.fn() };
  const batches: Rig["batches"] = [];
  const params = {
    askConfirm: vi.fn(async () => true),
    onLogReset: vi.fn(),
    boardKind: options.kind ?? "board",
    onCelestialCommit: vi.fn(),
    onBoardTitleSuggested: vi.fn(),
    onSilencePrompt: vi.fn(),
    onStopSummary: vi.fn(),
    ...options.params,
  };
  const p = createBoardPipeline({
    engine: () => engine,
    params: () => params,
    runBatch: async (batch: readonly BufferedUtterance[]) => {
      batches.push({ at: Date.now() - START, texts: batch.map((u) => u.text), topicIds: batch.map((u) => u.topicId) });
    },
    suggestTitle: async () => null,
    ...options.deps,
  });
  return { p, engine, params, batches };
}

export const live = () => useGraphStore.getState().nodes.find((n) => n.id === "live-node");
export const final = (p: SpeechPipeline, id: string, text: string) => p.handleFinal({ id, text, trigger: null, isFinal: true });
export const at = async (ms: number) => {
  await vi.advanceTimersByTimeAsync(START + ms - Date.now());
};
export const graphNode = (id: string, label: string, topicId?: string): GraphNode => ({
  id,
  type: "tessivoNode",
  position: { x: 0, y: 0 },
  data: { label, trigger: null, updatedAt: Date.now(), ...(topicId ? { topicId } : {}) },
});


/** Fake timers from START and fresh stores around each test of the calling file. */
export function withRigClock(): void {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(START);
    resetGraphStore();
    resetBoardStore();
    resetTuneCacheForTesting();
  });
  afterEach(() => {
    vi.useRealTimers();
  });
}
