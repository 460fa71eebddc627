import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { resetTuneCacheForTesting, setTuneParam } from "../../settings/tuneParams";
import { resetBoardStore, useBoardStore } from "../../session/boardStore";
import { resetGraphStore, useGraphStore } from "../../graph/graphStore";
import type { BatchHost, BufferedUtterance } from "../../session/types";
import type { BoardKind, GraphNode } from "../../model/types";
import { RESET_CONFIRM_MESSAGE, type SpeechPipeline } from "../../session/speechPipeline";
import { createBoardPipeline, type BoardPipelineDeps } from "./boardPipeline";
import type { PipelineParams } from "../../session/types";

const BOARD = "board-1-abcde";
const START = 1_000_000;

interface Rig {
  p: SpeechPipeline;
  engine: { start: ReturnType<typeof vi.fn>; stop: ReturnType<typeof vi.fn>; bumpAndResetBuffer: ReturnType<typeof vi.fn> };
  params: PipelineParams & { [k: string]: unknown };
  /** Batches handed to the extraction, with the clock time they were handed over. */
  batches: { at: number; texts: string[]; topicIds: (string | null)[] }[];
}

function rig(options: { kind?: BoardKind; name?: string; deps?: Partial<BoardPipelineDeps>; params?: Partial<PipelineParams> } = {}): Rig {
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

const live = () => useGraphStore.getState().nodes.find((n) => n.id === "live-node");
const final = (p: SpeechPipeline, id: string, text: string) => p.handleFinal({ id, text, trigger: null, isFinal: true });
const at = async (ms: number) => {
  await vi.advanceTimersByTimeAsync(START + ms - Date.now());
};
const graphNode = (id: string, label: string, topicId?: string): GraphNode => ({
  id,
  type: "tessivoNode",
  position: { x: 0, y: 0 },
  data: { label, trigger: null, updatedAt: Date.now(), ...(topicId ? { topicId } : {}) },
});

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

describe("live node and soft commit", () => {
  it("soft-commits 2,400 ms after the first interim even while the text keeps changing", async () => {
    const { p, engine, batches } = rig();
    const words = ["来月の", "来月のリリース", "来月のリリース日程", "来月のリリース日程を", "来月のリリース日程を確定"];
    words.forEach((w, i) => setTimeout(() => p.handleInterim({ id: "u-1", text: w }), i * 500));
    await at(2399);
    expect(live()?.data.label).toBe("来月のリリース日程を確定");
    expect(p.getView().interimText).toBe("来月のリリース日程を確定");
    await at(2400);
    expect(live()).toBeUndefined();
    expect(p.getView().interimText).toBe("");
    expect(engine.bumpAndResetBuffer).toHaveBeenCalledTimes(1);
    expect(p.getView().entries).toEqual([{ id: "u-1", text: "来月のリリース日程を確定", trigger: null, nodeIds: [], provisional: false }]);
    // A later interim of a soft-committed utterance is not shown again.
    p.handleInterim({ id: "u-1", text: "来月のリリース日程を確定したい" });
    expect(live()).toBeUndefined();
    await at(20000);
    expect(batches.map((b) => b.texts)).toEqual([["来月のリリース日程を確定"]]);
  });

  it("soft-commits earlier when the interim stays unchanged for 1,700 ms, keeping the longest text", async () => {
    const { p } = rig();
    p.handleInterim({ id: "u-1", text: "予算の見直しについて" });
    await at(300);
    p.handleInterim({ id: "u-1", text: "予算の見直し" });
    expect(live()?.data.label).toBe("予算の見直しについて");
    await at(1999);
    expect(live()).toBeDefined();
    await at(2000);
    expect(live()).toBeUndefined();
    expect(p.getView().entries[0].text).toBe("予算の見直しについて");
  });

  it("lets the final text replace a soft-committed text that still waits", async () => {
    const { p, batches } = rig();
    p.handleInterim({ id: "u-1", text: "予算の見直し" });
    await at(1700);
    final(p, "u-1", "予算の見直しを来月までに");
    await at(30000);
    expect(batches.map((b) => b.texts)).toEqual([["予算の見直しを来月までに"]]);
    expect(p.getView().entries).toEqual([{ id: "u-1", text: "予算の見直しを来月までに", trigger: null, nodeIds: [], provisional: false }]);
  });

  it("analyses only the soft-committed text when the final arrives after its flush, and logs the final", async () => {
    const { p, batches } = rig();
    p.handleInterim({ id: "u-1", text: "予算の見直し" });
    await at(1700 + 5500);
    expect(batches).toHaveLength(1);
    final(p, "u-1", "予算の見直しを来月までに");
    await at(30000);
    expect(batches.map((b) => b.texts)).toEqual([["予算の見直し"]]);
    expect(p.getView().entries[0]).toMatchObject({ text: "予算の見直しを来月までに", nodeIds: [] });
  });

  it("keeps the live node of a newer utterance when an older final arrives", () => {
    const { p } = rig();
    p.handleInterim({ id: "u-2", text: "人員の件" });
    final(p, "u-1", "予算の件です");
    expect(live()?.data.utteranceId).toBe("u-2");
    final(p, "u-2", "人員の件は来週");
    expect(live()).toBeUndefined();
  });
});

describe("buffer flush", () => {
  const kanji = (n: number) => "予算会議資料確認品質計画日程".repeat(4).slice(0, n);

  it.each([
    [30, 3000, 3000],
    [10, 3000, 4000],
    [5, 3000, 5500],
    [30, 6000, 6000],
    [10, 6000, 6000],
    [5, 6000, 6000],
  ])("a buffer of %i characters with a silence of %i ms waits %i ms", async (size, silence, wait) => {
    setTuneParam("BUFFER_SILENCE_MS", silence);
    const { p, batches } = rig();
    final(p, "u-1", kanji(size));
    await at(wait - 1);
    expect(batches).toHaveLength(0);
    await at(wait);
    expect(batches).toEqual([{ at: wait, texts: [kanji(size)], topicIds: [expect.any(String)] }]);
  });

  it("flushes a growing buffer at the first text 12,000 ms or more after its first", async () => {
    const { p, batches } = rig();
    for (let i = 0; i <= 6; i++) {
      await at(i * 2000);
      final(p, `u-${i + 1}`, `予算の件その${i + 1}`);
    }
    expect(batches).toEqual([{ at: 12000, texts: Array.from({ length: 7 }, (_, i) => `予算の件その${i + 1}`), topicIds: expect.any(Array) }]);
  });

  it("cuts a buffer of two topics into two batches, older topic first, each awaited before the next", async () => {
    const order: string[] = [];
    let release!: () => void;
    const { p } = rig({
      deps: {
        runBatch: async (batch) => {
          order.push(`start ${batch[0].text}`);
          if (order.length === 1) await new Promise<void>((r) => (release = r));
          order.push(`end ${batch[0].text}`);
        },
      },
    });
    final(p, "u-1", "予算の見直しをします");
    final(p, "u-2", "予算は足りていません");
    final(p, "u-3", "ところで人員の件です");
    await at(3000);
    expect(order).toEqual(["start 予算の見直しをします"]);
    release();
    await at(3001);
    expect(order).toEqual(["start 予算の見直しをします", "end 予算の見直しをします", "start ところで人員の件です", "end ところで人員の件です"]);
  });

  it("logs a filler-only final alone: no batch, no topic, and the silence keeps running", async () => {
    const { p, batches } = rig();
    final(p, "u-1", "予算の見直しをします");
    const topicsBefore = p.topics.state.currentTopicId;
    const lastFinal = p.topics.state.lastFinalAt;
    await at(9000);
    p.handleInterim({ id: "u-2", text: "はい" });
    final(p, "u-2", "はい");
    expect(live()).toBeUndefined();
    expect(p.getView().entries.map((e) => e.text)).toEqual(["予算の見直しをします", "はい"]);
    expect(p.topics.state.currentTopicId).toBe(topicsBefore);
    expect(p.topics.state.lastFinalAt).toBe(lastFinal);
    await at(30000);
    expect(batches.map((b) => b.texts)).toEqual([["予算の見直しをします"]]);
  });
});

describe("routing by board kind", () => {
  it("turns finals on a minutes board into raw segments timed from the start", async () => {
    const { p, batches } = rig({ kind: "transcript", name: "議事録 1" });
    await p.handleStart();
    p.handleInterim({ id: "u-1", text: "議事録の" });
    expect(live()).toBeUndefined();
    expect(p.getView().interimText).toBe("議事録の");
    await at(300);
    final(p, "u-1", "議事録の確認から");
    await at(5000);
    final(p, "u-2", "次に予算です");
    const segments = useBoardStore.getState().snapshots[BOARD].rawSegments;
    expect(segments.map((s) => [s.id, s.startMs, s.endMs, s.text, s.finalized])).toEqual([
      ["u-1", 0, 300, "議事録の確認から", true],
      ["u-2", 4500, 5000, "次に予算です", true],
    ]);
    expect(segments[0]).not.toHaveProperty("speakerId");
    expect(p.getView().entries).toHaveLength(2);
    await at(30000);
    expect(batches).toEqual([]);
    // Topics run on every board kind.
    expect(useBoardStore.getState().snapshots[BOARD].topics).toHaveLength(2);
  });

  it("hands finals on a celestial board to the celestial engine and logs them", async () => {
    const { p, params, batches } = rig({ kind: "celestial", name: "天体 1" });
    p.handleInterim({ id: "u-1", text: "火星の話" });
    expect(live()).toBeUndefined();
    final(p, "u-1", "火星の探査計画");
    expect(params.onCelestialCommit).toHaveBeenCalledWith("u-1", "火星の探査計画");
    expect(p.getView().entries.map((e) => e.text)).toEqual(["火星の探査計画"]);
    await at(30000);
    expect(batches).toEqual([]);
  });

  it("treats a graph board like a minutes board in transcript mode", () => {
    const { p } = rig({ deps: { pipelineMode: "transcript" } });
    final(p, "u-1", "予算の確認から");
    expect(useBoardStore.getState().snapshots[BOARD].rawSegments.map((s) => s.text)).toEqual(["予算の確認から"]);
  });
});

describe("start, errors, reset", () => {
  it.each([
    [new Error("NotAllowedError"), "NotAllowedError"],
    ["マイクがありません", "マイクがありません"],
    [{ code: 7 }, '{"code":7}'],
  ])("reports a failed start (%s)", async (error, text) => {
    const { p, engine } = rig();
    engine.start.mockRejectedValueOnce(error);
    await p.handleStart();
    expect(p.getView()).toMatchObject({ recordingState: "error", errorMsg: text });
  });

  it("shows an engine error and removes the live node; a new start clears it", async () => {
    const { p } = rig();
    await p.handleStart();
    p.handleInterim({ id: "u-1", text: "予算の" });
    p.handleEngineError("音声認識エラー: network");
    expect(p.getView()).toMatchObject({ recordingState: "error", errorMsg: "音声認識エラー: network" });
    expect(live()).toBeUndefined();
    await p.handleStart();
    expect(p.getView()).toMatchObject({ recordingState: "recording", errorMsg: null });
  });

  it("reset empties graph and log after confirmation, yet buffered texts still reach the extraction", async () => {
    const { p, params, batches } = rig();
    useGraphStore.setState({ nodes: [graphNode("n1", "既存のノード")] });
    final(p, "u-1", "予算の見直しをします");
    await p.handleReset();
    expect(params.askConfirm).toHaveBeenCalledWith(RESET_CONFIRM_MESSAGE);
    expect(useGraphStore.getState().nodes).toEqual([]);
    expect(p.getView().entries).toEqual([]);
    expect(params.onLogReset).toHaveBeenCalledTimes(1);
    await at(5000);
    expect(batches.map((b) => b.texts)).toEqual([["予算の見直しをします"]]);
  });

  it("a declined reset changes nothing; clearing the session drops the buffer", async () => {
    const { p, params, batches } = rig();
    params.askConfirm = vi.fn(async () => false);
    final(p, "u-1", "予算の見直しをします");
    await p.handleReset();
    expect(p.getView().entries).toHaveLength(1);
    p.clearSession();
    expect(p.getView().entries).toEqual([]);
    await at(30000);
    expect(batches).toEqual([]);
  });
});

describe("silence prompt", () => {
  it("fires once 8 s into a pause while recording, and a filler does not re-arm it", async () => {
    const { p, params } = rig();
    await p.handleStart();
    await at(500);
    final(p, "u-1", "予算の見直しをします");
    await at(8499);
    expect(params.onSilencePrompt).not.toHaveBeenCalled();
    await at(9000);
    expect(params.onSilencePrompt).toHaveBeenCalledWith("予算見直");
    final(p, "u-2", "はい");
    await at(30000);
    expect(params.onSilencePrompt).toHaveBeenCalledTimes(1);
    final(p, "u-3", "予算はまだ足りません");
    await at(40000);
    expect(params.onSilencePrompt).toHaveBeenCalledTimes(2);
    p.handleStop();
    final(p, "u-4", "予算の件は以上");
    await at(60000);
    expect(params.onSilencePrompt).toHaveBeenCalledTimes(2);
  });
});

describe("stop sequence", () => {
  async function recordWithNodes(r: Rig) {
    await r.p.handleStart();
    final(r.p, "u-1", "予算の見直しをします");
    const topic = r.p.topics.state.currentTopicId!;
    useGraphStore.setState({
      nodes: ["予算の見直し", "人員の追加", "品質の懸念", "日程の確定", "会議メモ共有"].map((l, i) => graphNode(`n${i}`, l, topic)),
    });
    return topic;
  }
  const topicRecord = (id: string) => useBoardStore.getState().snapshots[BOARD].topics!.find((t) => t.id === id)!;

  it("flushes at once, collapses the topic at 800 ms, summarises at 900 ms and retitles a default-named board at 2,500 ms", async () => {
    const suggest = vi.fn(async () => ({ title: "予算と人員の見直し", emoji: "💰" }));
    const r = rig({ deps: { suggestTitle: suggest } });
    await at(1000);
    const topic = await recordWithNodes(r);
    r.p.handleStop({ summary: true });
    expect(r.engine.stop).toHaveBeenCalled();
    expect(r.p.getView().recordingState).toBe("idle");
    expect(r.batches.map((b) => b.at)).toEqual([1000]);
    await at(1799);
    expect(topicRecord(topic).collapsed).toBeUndefined();
    await at(1800);
    expect(topicRecord(topic).collapsed).toBe(true);
    expect(r.p.topics.state.currentTopicId).toBeNull();
    await at(1899);
    expect(r.params.onStopSummary).not.toHaveBeenCalled();
    await at(1900);
    expect(r.params.onStopSummary).toHaveBeenCalledTimes(1);
    await at(3499);
    expect(suggest).not.toHaveBeenCalled();
    await at(3500);
    expect(suggest).toHaveBeenCalledWith(["予算の見直し", "人員の追加", "品質の懸念", "日程の確定", "会議メモ共有"]);
    expect(useBoardStore.getState().boards[0]).toMatchObject({ name: "予算と人員の見直し", emoji: "💰" });
    expect(r.params.onBoardTitleSuggested).toHaveBeenCalledWith("予算と人員の見直し", "💰");
  });

  it("asks nothing for a board the user has named, and shows no summary for a stop without it", async () => {
    const suggest = vi.fn(async () => ({ title: "題", emoji: "💬" }));
    const r = rig({ name: "週次定例", deps: { suggestTitle: suggest } });
    await recordWithNodes(r);
    r.p.handleStop();
    await at(10000);
    expect(suggest).not.toHaveBeenCalled();
    expect(r.params.onStopSummary).not.toHaveBeenCalled();
  });

  it.each([
    ["a rename by the user while the model answers wins", () => useBoardStore.getState().renameBoard(BOARD, "週次定例"), "週次定例"],
    [
      "a board switch while the model answers drops the title",
      () => useBoardStore.setState({ activeBoardId: "board-2-fghij" }),
      "ボード 3",
    ],
  ])("%s", async (_name, meanwhile, expectedName) => {
    let answer!: (t: { title: string; emoji: string }) => void;
    const r = rig({ deps: { suggestTitle: () => new Promise((res) => (answer = res)) } });
    await recordWithNodes(r);
    r.p.handleStop();
    await at(2500);
    meanwhile();
    answer({ title: "予算と人員の見直し", emoji: "💰" });
    await at(2600);
    expect(useBoardStore.getState().boards[0].name).toBe(expectedName);
    expect(r.params.onBoardTitleSuggested).not.toHaveBeenCalled();
  });

  it("does nothing more than stop the engine on a minutes board", async () => {
    const suggest = vi.fn(async () => null);
    const r = rig({ kind: "transcript", name: "議事録 1", deps: { suggestTitle: suggest } });
    await r.p.handleStart();
    final(r.p, "u-1", "議事録の確認から");
    r.p.handleStop({ summary: true });
    expect(r.engine.stop).toHaveBeenCalled();
    await at(10000);
    expect(suggest).not.toHaveBeenCalled();
    expect(r.params.onStopSummary).not.toHaveBeenCalled();
    expect(r.p.topics.state.currentTopicId).not.toBeNull();
  });
});

describe("replay of timed segments", () => {
  const segments = [
    { t0Ms: 50, text: "では予算の話をしましょう" },
    { t0Ms: 1000, text: "来月までに見直したいです" },
    { t0Ms: 2500, text: "はい" },
  ];

  it("feeds each segment 100 ms before its time as a final, then flushes and goes idle", async () => {
    const r = rig();
    useGraphStore.setState({ nodes: [graphNode("old", "前の会議")] });
    const done = r.p.replayTimedSegments(segments);
    await at(0);
    expect(r.p.getView().recordingState).toBe("recording");
    expect(useGraphStore.getState().nodes).toEqual([]);
    expect(r.p.getView().entries.map((e) => e.id)).toEqual(["audio-50"]);
    await at(899);
    expect(r.p.getView().entries).toHaveLength(1);
    await at(900);
    expect(r.p.getView().entries.map((e) => e.id)).toEqual(["audio-50", "audio-1000"]);
    await at(2400);
    await done;
    expect(r.p.getView().recordingState).toBe("idle");
    expect(r.batches).toEqual([{ at: 2400, texts: ["では予算の話をしましょう", "来月までに見直したいです"], topicIds: expect.any(Array) }]);
    expect(r.params.onLogReset).toHaveBeenCalledTimes(1);
  });

  it("feeds everything at once without realtime and ignores malformed input", async () => {
    const r = rig();
    await r.p.replayTimedSegments(segments, { realtime: false });
    expect(r.batches).toHaveLength(1);
    await r.p.replayTimedSegments("not a list");
    await r.p.replayTimedSegments([{ t0Ms: "1", text: 2 }]);
    expect(r.params.onLogReset).toHaveBeenCalledTimes(1);
  });
});

describe("with the real batch merge", () => {
  it("writes nodes and the batch id back to the log, counts them, and shows a model error for 6 s", async () => {
    const host: { extract?: BatchHost["extract"] } = {};
    let reply: Awaited<ReturnType<NonNullable<BatchHost["extract"]>>> = {
      nodes: [{ label: "予算の見直し", trigger: null }, { label: "人員の追加採用", trigger: null }],
      usedAI: true,
    };
    host.extract = async () => reply;
    const r = rig({ deps: { runBatch: undefined, extract: (t, o) => host.extract!(t, o) } });
    final(r.p, "u-1", "予算を見直して人員も増やしたい");
    await at(4000);
    const view = r.p.getView();
    expect(view).toMatchObject({ aiUsedCount: 1, totalCount: 2, isAnalyzing: false });
    expect(view.entries[0].nodeIds).toHaveLength(2);
    expect(view.entries[0].batchId).toMatch(/^batch-/);
    expect(useGraphStore.getState().nodes.map((n) => n.data.label)).toEqual(["予算の見直し", "人員の追加採用"]);

    reply = { nodes: [], usedAI: false, aiError: "batchScoreUtterances timeout after 45000ms" };
    final(r.p, "u-2", "品質の懸念について話しましょう");
    await at(8000);
    expect(r.p.getView().aiErrorMsg).toBe("batchScoreUtterances timeout after 45000ms");
    await at(13999);
    expect(r.p.getView().aiErrorMsg).not.toBeNull();
    await at(14000);
    expect(r.p.getView().aiErrorMsg).toBeNull();
    expect(r.p.getView().entries[1].nodeIds).toEqual([]);
  });

  it("gives the nodes of each batch of one flush the topic they were spoken in, not the current one", async () => {
    const r = rig({
      deps: {
        runBatch: undefined,
        extract: async (text) => ({
          nodes: [{ label: text.includes("予算") ? "予算の見直し" : "人員の追加採用", trigger: null }],
          usedAI: true,
        }),
      },
    });
    final(r.p, "u-1", "予算の見直しをします");
    const first = r.p.topics.state.currentTopicId;
    final(r.p, "u-2", "ところで人員の件です");
    const second = r.p.topics.state.currentTopicId;
    expect(second).not.toBe(first);
    r.p.handleStop();
    await r.p.idle();
    const topicOf = (label: string) => useGraphStore.getState().nodes.find((n) => n.data.label === label)?.data.topicId;
    expect([topicOf("予算の見直し"), topicOf("人員の追加採用")]).toEqual([first, second]);
  });
});
