import { describe, expect, it, vi } from "vitest";
import { useGraphStore } from "../../../graph/graphStore";
import { useBoardStore } from "../../../session/boardStore";
import type { BatchHost } from "../../../session/recording/types";
import { at, BOARD, final, graphNode, rig, withRigClock, type Rig } from "./testing/pipelineRig";

withRigClock();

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

describe("the last final after a stop on a minutes board", () => {
  it.each([
    ["the engine hands out its last final", 1500, 1500],
    ["the engine never answers", null, 10_000],
  ])("is awaited until %s", async (_case, answersAt, doneAt) => {
    const r = rig({ kind: "transcript", name: "議事録 1" });
    let answer = () => {};
    r.engine.stop.mockImplementation(() => new Promise<void>((resolve) => (answer = resolve)));
    await r.p.handleStart();
    r.p.handleStop();
    expect(r.p.getView().finalAfterStop).toBe(true);
    if (answersAt !== null) {
      await at(answersAt - 1);
      expect(r.p.getView().finalAfterStop).toBe(true);
      answer();
    }
    await at(doneAt - 1);
    if (answersAt === null) expect(r.p.getView().finalAfterStop).toBe(true);
    await at(doneAt);
    expect(r.p.getView().finalAfterStop).toBe(false);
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
