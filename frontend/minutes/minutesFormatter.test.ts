import { describe, expect, it, vi } from "vitest";
import { useBoardStore } from "../session/boardStore";
import { AI_OFF_TEXT, PARSE_FAILED_SAID, STOPPED_AFTER_ERRORS, STOPPED_NO_REPLY, STOPPED_REPEATING } from "./formatterRules";
import { append, BOARD, client, ed, f, flush, minutes, ops, segment, segmentCount, setUpFormatterTests, speak, transcript, turnAiOff } from "./testing/formatterHarness";

setUpFormatterTests();

describe("realtime passes", () => {
  it("start 4 s after the last change with fewer than three new segments, at once with three", async () => {
    f.startRecording();
    speak("予算の話です", "来月に決めます");
    expect(ed.raw).toEqual(["予算の話です", "来月に決めます"]);
    await vi.advanceTimersByTimeAsync(3999);
    expect(client.calls).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(client.calls).toHaveLength(1);
    expect(client.calls[0].user).toEqual({ current: "", new_segs: "予算の話です\n来月に決めます", headings: [] });
    expect(f.getView().formatterState).toBe("running");
    client.calls[0].resolve(append("予算の話です。来月に決めます。"));
    await flush();
    expect(minutes()).toBe("予算の話です。来月に決めます。");
    expect(transcript()?.lastFormattedRawId).toBe(`u-${segmentCount}`);
    expect(transcript()?.lastFormattedAt).toBe(Date.now());
    expect(f.getView().formatterState).toBe("idle");

    // Three at once, but within 6 s of the last pass: it waits for the gap to end.
    await vi.advanceTimersByTimeAsync(1000);
    speak("一", "二", "三");
    expect(client.calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(4999);
    expect(client.calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(client.calls).toHaveLength(2);
    expect(client.calls[1].user.new_segs).toBe("一\n二\n三");
  });

  it("send the last 1,500 characters with the level-2 headings and [speaker] lines, fillers removed", async () => {
    const head = "## 予算\n本文\n### 細目\n##見出しでない\n## 採用計画 \n";
    useBoardStore.getState().updateTranscriptMarkdown(BOARD, head + "あ".repeat(2000));
    f.startRecording();
    const seg = { ...segment("えっと 記事録を作ります"), speakerLabel: "田中" };
    useBoardStore.getState().appendRawSegment(BOARD, seg);
    speak("うーん", "以上です");
    await flush();
    expect(client.calls).toHaveLength(1);
    const user = client.calls[0].user;
    expect(user.current).toBe("あ".repeat(1500));
    expect(user.headings).toEqual(["## 予算", "## 採用計画"]);
    expect(user.new_segs).toBe("[田中] 議事録を作ります\n以上です");
  });

  it("refuse a full replacement when the model saw only the tail of the minutes", async () => {
    useBoardStore.getState().updateTranscriptMarkdown(BOARD, "x".repeat(1600));
    f.startRecording();
    speak("a", "b", "c");
    await flush();
    client.calls[0].resolve(ops({ type: "replaceFull", markdown: "全部消える" }));
    await flush();
    expect(minutes()).toBe("x".repeat(1600));
  });

  it("segments arriving during a pass get their own pass once the gap is over", async () => {
    f.startRecording();
    speak("a", "b", "c");
    await flush();
    speak("d");
    client.calls[0].resolve(append("A B C"));
    await flush();
    await vi.advanceTimersByTimeAsync(5999);
    expect(client.calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(client.calls).toHaveLength(2);
    expect(client.calls[1].user.new_segs).toBe("d");
  });

  it("start a review after five successful passes and drop it when the minutes changed meanwhile", async () => {
    f.startRecording();
    for (let i = 0; i < 5; i++) {
      speak(`s${i}a`, `s${i}b`, `s${i}c`);
      await flush();
      client.calls[client.calls.length - 1].resolve(append(`段落${i} ` + "内容".repeat(30)));
      await flush();
      await vi.advanceTimersByTimeAsync(6000);
    }
    const review = client.calls[client.calls.length - 1];
    expect(review.step).toBe("review");
    expect(review.user).toEqual({ current: minutes() });
    expect(f.getView().formatterState).toBe("reviewing");
    speak("x", "y", "z");
    await flush();
    client.calls[client.calls.length - 1].resolve(append("追記"));
    await flush();
    const before = minutes();
    review.resolve(ops({ type: "replaceFull", markdown: before.replace(/段落/g, "節") }));
    await flush();
    expect(minutes()).toBe(before);
  });
});

describe("review guard", () => {
  async function review(reply: (current: string) => string) {
    useBoardStore.getState().updateTranscriptMarkdown(BOARD, "本文".repeat(150));
    f.startRecording();
    for (let i = 0; i < 5; i++) {
      speak("a", "b", "c");
      await flush();
      client.calls[client.calls.length - 1].resolve(append(`新しい段落 ${i}`));
      await flush();
      await vi.advanceTimersByTimeAsync(6000);
    }
    const call = client.calls[client.calls.length - 1];
    expect(call.step).toBe("review");
    const current = minutes();
    call.resolve(reply(current));
    await flush();
    return { current, after: minutes() };
  }

  it.each([
    ["less than half", (c: string) => c.slice(0, Math.floor(c.length / 2) - 1)],
    ["more than twice", (c: string) => c + c + "x"],
    ["blank", () => "   "],
  ])("keeps the minutes when the reviewed text is %s", async (_name, make) => {
    const { current, after } = await review((c) => ops({ type: "replaceFull", markdown: make(c) }));
    expect(after).toBe(current);
  });

  it("applies a reviewed text of similar length", async () => {
    const { after, current } = await review((c) => ops({ type: "replaceFull", markdown: c.replace(/本文/g, "要旨") }));
    expect(after).toBe(current.replace(/本文/g, "要旨"));
  });
});

describe("failures", () => {
  it("with the model off, three passes each show the off text, then the stop message; the polish fails the same way", async () => {
    turnAiOff();
    f.startRecording();
    const banners: string[] = [];
    let last: unknown = null;
    f.subscribe(() => {
      const b = f.getView().formatterBanner;
      if (b && b !== last) banners.push(b.message);
      last = b;
    });
    for (let i = 0; i < 4; i++) {
      speak(`${i}a`, `${i}b`, `${i}c`);
      await vi.advanceTimersByTimeAsync(6000);
    }
    expect(banners).toEqual([AI_OFF_TEXT, AI_OFF_TEXT, AI_OFF_TEXT, STOPPED_AFTER_ERRORS]);
    // The raw segments stay with the board.
    expect(useBoardStore.getState().snapshots[BOARD].rawSegments).toHaveLength(12);
    await vi.advanceTimersByTimeAsync(5000);
    expect(f.getView().formatterBanner).toBeNull();
    f.stopRecording();
    await flush();
    expect(f.getView().formatterBanner).toEqual({ kind: "error", message: AI_OFF_TEXT });
    expect(f.getView().formatterState).toBe("idle");
    expect(client.calls).toHaveLength(0);
  });

  it.each([
    ["replies without operations", () => ops(), STOPPED_NO_REPLY],
    ["replies repeating the minutes", () => append("既存の段落です。".repeat(10)), STOPPED_REPEATING],
  ])("stop realtime formatting after three %s", async (_name, reply, text) => {
    useBoardStore.getState().updateTranscriptMarkdown(BOARD, "既存の段落です。".repeat(10));
    f.startRecording();
    for (let i = 0; i < 3; i++) {
      speak("a", "b", "c");
      await flush();
      expect(f.getView().formatterBanner).toBeNull();
      client.calls[i].resolve(reply());
      await flush();
      if (i < 2) await vi.advanceTimersByTimeAsync(6000);
    }
    expect(f.getView().formatterBanner).toEqual({ kind: "error", message: text });
    speak("a", "b", "c");
    await vi.advanceTimersByTimeAsync(10000);
    expect(client.calls).toHaveLength(3);
  });

  it("a pass that applies something resets the count", async () => {
    f.startRecording();
    const answers = [ops(), ops(), append("一つ目"), ops(), ops()];
    for (const a of answers) {
      speak("a", "b", "c");
      await flush();
      client.calls[client.calls.length - 1].resolve(a);
      await vi.advanceTimersByTimeAsync(6000);
    }
    expect(f.getView().formatterBanner).toBeNull();
    speak("a", "b", "c");
    await flush();
    expect(client.calls).toHaveLength(6);
  });

  it("shows a parse failure and a provider error as they come", async () => {
    f.startRecording();
    speak("a", "b", "c");
    await flush();
    // The first 120 units end inside the emoji: it is left out whole.
    client.calls[0].resolve("I cannot " + "x".repeat(110) + "😀" + "x".repeat(80));
    await flush();
    expect(f.getView().formatterBanner?.message).toBe(`${PARSE_FAILED_SAID}\nJSON parse failed: I cannot ${"x".repeat(110)}`);
    await vi.advanceTimersByTimeAsync(6000);
    speak("d", "e", "f");
    await flush();
    client.calls[1].reject(new Error("Ollama error 500: boom"));
    await flush();
    expect(f.getView().formatterBanner?.message).toBe("Ollama error 500: boom");
  });
});
