import { describe, expect, it, vi } from "vitest";
import { withTimeout } from "../ai/http";
import { useBoardStore } from "../session/boardStore";
import { PARSE_FAILED_SAID, POLISH_APPLIED, POLISH_DISCARDED, UNREACHABLE_POLISH, UNREACHABLE_REALTIME } from "./formatterRules";
import { plainBodyOf } from "../vault/boardFile";
import { append, BOARD, client, ed, f, flush, minutes, ops, segmentCount, setUpFormatterTests, speak, transcript } from "./testing/formatterHarness";

setUpFormatterTests();

/** The error the timed minutes call rejects with when its limit runs out. */
async function timeoutError(): Promise<Error> {
  const caught = withTimeout(new Promise<never>(() => {}), 1, "formatTranscript timeout after 20000ms").catch((e: Error) => e);
  await vi.advanceTimersByTimeAsync(1);
  return caught;
}

describe("engine failures", () => {
  it.each([
    ["nothing listens at the engine's address", async () => new TypeError("Load failed"), UNREACHABLE_REALTIME, UNREACHABLE_POLISH],
    ["the engine does not answer in time", timeoutError, UNREACHABLE_REALTIME, UNREACHABLE_POLISH],
    ["the engine answers with an error status", async () => new Error("Ollama error 500: boom"), "Ollama error 500: boom", "Ollama error 500: boom"],
  ])("when %s the banner says so, the raw text stays and the next segment retries", async (_name, makeError, realtimeText, polishText) => {
    f.startRecording();
    speak("a", "b", "c");
    await flush();
    client.calls[0].reject(await makeError());
    await flush();
    expect(f.getView().formatterBanner).toEqual({ kind: "error", message: realtimeText });
    expect(ed.raw).toEqual(["a", "b", "c"]);
    expect(transcript()?.lastFormattedRawId ?? null).toBeNull();

    // The next segment brings a pass that carries the unformatted ones again.
    await vi.advanceTimersByTimeAsync(6000);
    speak("d");
    await vi.advanceTimersByTimeAsync(4000);
    expect(client.calls).toHaveLength(2);
    expect(client.calls[1].user.new_segs).toBe("a\nb\nc\nd");
    client.calls[1].reject(await makeError());
    await flush();

    f.stopRecording();
    await flush();
    client.calls[2].reject(await makeError());
    await flush();
    expect(f.getView().formatterBanner).toEqual({ kind: "error", message: polishText });
    expect(useBoardStore.getState().snapshots[BOARD].rawSegments).toHaveLength(4);
    expect(minutes()).toBe("");
  });
});

describe("final polish", () => {
  async function stopWithProposal(markdown: string) {
    f.startRecording();
    speak(...Array.from({ length: 12 }, (_, i) => `発言${i}`));
    await flush();
    client.calls[0].resolve(append("整形済み"));
    await flush();
    f.stopRecording();
    await flush();
    const polish = client.calls[client.calls.length - 1];
    expect(polish.step).toBe("polish");
    polish.resolve(ops({ type: "replaceFull", markdown }));
    await flush();
  }

  it("accepting applies the cleaned proposal and marks the twelfth segment formatted", async () => {
    await stopWithProposal("# 議事録\n==3回==の会議");
    const pending = f.getView().pendingPolish!;
    expect(pending.proposedMarkdown).toBe("# 議事録\n3回の会議");
    pending.accept();
    expect(minutes()).toBe("# 議事録\n3回の会議");
    expect(transcript()?.lastFormattedRawId).toBe(`u-${segmentCount}`);
    expect(f.getView()).toMatchObject({ pendingPolish: null, formatterBanner: { kind: "success", message: POLISH_APPLIED } });
  });

  it("rejecting keeps the minutes", async () => {
    await stopWithProposal("# 別物");
    f.getView().pendingPolish!.reject();
    expect(minutes()).toBe("整形済み");
    expect(f.getView()).toMatchObject({ pendingPolish: null, formatterBanner: { kind: "success", message: POLISH_DISCARDED } });
  });

  it("sends the whole minutes with the unformatted texts and waits for a pass in flight", async () => {
    f.startRecording();
    speak("a", "b", "c");
    await flush();
    speak("えっと 残り");
    f.stopRecording();
    expect(f.getView().formatterState).toBe("polishing");
    await vi.advanceTimersByTimeAsync(1000);
    expect(client.calls).toHaveLength(1);
    client.calls[0].resolve(append("ABC"));
    await vi.advanceTimersByTimeAsync(200);
    expect(client.calls[1].step).toBe("polish");
    expect(client.calls[1].user).toEqual({ current: "ABC", raw_tail: "残り" });
  });

  it.each([
    ["no replaceFull", ops({ type: "append", markdown: "x" }), "no replaceFull op in response"],
    ["an unreadable reply", "nope", `${PARSE_FAILED_SAID}\nJSON parse failed: nope`],
    ["a long unreadable reply", "y".repeat(119) + "😀" + "y", `${PARSE_FAILED_SAID}\nJSON parse failed: ${"y".repeat(119)}`],
  ])("fails with %s", async (_name, reply, text) => {
    f.startRecording();
    speak("a");
    f.stopRecording();
    await flush();
    client.calls[0].resolve(reply);
    await flush();
    expect(f.getView()).toMatchObject({ formatterState: "idle", pendingPolish: null, formatterBanner: { kind: "error", message: text } });
  });

  it("a new recording drops the answer of a polish still running", async () => {
    f.startRecording();
    speak("a");
    f.stopRecording();
    await flush();
    f.startRecording();
    expect(f.getView().formatterState).toBe("idle");
    client.calls[0].resolve(ops({ type: "replaceFull", markdown: "遅い" }));
    await flush();
    expect(f.getView().pendingPolish).toBeNull();
  });

  it("does nothing for a board with no minutes and no segments", async () => {
    f.startRecording();
    f.stopRecording();
    await flush();
    expect(client.calls).toHaveLength(0);
    expect(f.getView().formatterState).toBe("idle");
  });
});

describe("formatted text that reaches only part of what was said", () => {
  const said = ["一つ目", "二つ目", "三つ目", "四つ目", "五つ目", "六つ目", "七つ目", "八つ目"];
  const body = () => plainBodyOf("transcript", useBoardStore.getState().snapshots[BOARD]!) ?? "";

  it.each([
    ["a reply for the three segments sent", append("## 冒頭\n一つ目、二つ目、三つ目。"), 3],
    ["a reply whose second part is too long to apply", ops({ type: "append", markdown: "## 冒頭" }, { type: "append", markdown: "x".repeat(6001) }), 0],
  ])("%s: the segments it did not reach stay raw, and a polish reply that cannot be used keeps all 8", async (_name, reply, formatted) => {
    f.startRecording();
    speak(...said.slice(0, 3));
    await flush();
    expect(client.calls).toHaveLength(1);
    // Five more arrive while the model works on the first three.
    speak(...said.slice(3));
    client.calls[0].resolve(reply);
    await flush();
    expect(ed.raw).toEqual(said.slice(formatted));
    expect(transcript()?.lastFormattedRawId ?? null).toBe(formatted === 0 ? null : "u-" + (segmentCount - 5));

    f.stopRecording();
    await flush();
    const polish = client.calls.find((c) => c.step === "polish")!;
    polish.resolve("もう少し考えさせてください");
    await flush();
    expect(f.getView().pendingPolish).toBeNull();
    expect(ed.raw).toEqual(said.slice(formatted));
    for (const text of said) expect(minutes().includes(text) || body().includes(text), text).toBe(true);
    expect(body()).toBe(`${minutes()}\n\n${said.slice(formatted).join("\n\n")}`);
  });
});
