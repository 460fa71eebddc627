import { describe, expect, it, vi } from "vitest";
import { useGraphStore } from "../../../graph/graphStore";
import { useBoardStore } from "../../../session/boardStore";
import { RESET_CONFIRM_MESSAGE } from "../../../session/recording/speechPipeline";
import { setTuneParam } from "../../../settings/tuneParams";
import { at, BOARD, final, graphNode, live, rig, withRigClock } from "./testing/pipelineRig";

withRigClock();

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
