import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeAudio, type FakeAudio } from "../test/fakeAudio";
import { createNativeSpeechRecognition, ensureSpeechRecognition } from "./speechRecognition";
import { NativeError } from "./ipc";
import { installFakeIpc, type FakeIpc } from "./testing";

interface Rig {
  ipc: FakeIpc;
  audio: FakeAudio;
  rec: InstanceType<ReturnType<typeof createNativeSpeechRecognition>>;
  log: string[];
  feeds: unknown[];
}

function makeRig(options: { model?: boolean } = {}): Rig {
  const ipc = installFakeIpc();
  const audio = installFakeAudio();
  const feeds: unknown[] = [];
  ipc.on("speech_recognizer_start", () =>
    options.model === false
      ? Promise.reject(new NativeError("service-not-allowed: Whisper model not found: /m/ggml-base.bin", "model-not-found"))
      : { sessionId: 7 },
  );
  ipc.on("speech_recognizer_feed", (args) => void feeds.push(args));
  ipc.on("speech_recognizer_stop", () => {
    // The native side hands out its last final, then ends.
    setTimeout(() => {
      ipc.fire("tessivo://speech-result", { sessionId: 7, resultIndex: 1, transcript: "最後です", isFinal: true });
      ipc.fire("tessivo://speech-end", { sessionId: 7 });
    });
    return null;
  });
  ipc.on("speech_recognizer_abort", () => null);
  const Recognition = createNativeSpeechRecognition(audio.platform);
  const rec = new Recognition();
  const log: string[] = [];
  rec.lang = "ja-JP";
  rec.continuous = true;
  rec.interimResults = true;
  rec.onstart = () => log.push("start");
  rec.onerror = (e) => {
    const { error, message, kind } = e as unknown as { error: string; message: string; kind?: string };
    log.push(`error ${error}${message ? ` (${message})` : ""}${kind ? ` [${kind}]` : ""}`);
  };
  rec.onend = () => log.push("end");
  rec.onresult = (e) => {
    const ev = e as unknown as { resultIndex: number; results: ArrayLike<ArrayLike<{ transcript: string }> & { isFinal: boolean }> };
    const r = ev.results[ev.resultIndex];
    log.push(`result ${ev.resultIndex}/${ev.results.length} ${r.isFinal ? "final" : "interim"} ${r[0].transcript}`);
  };
  return { ipc, audio, rec, log, feeds };
}

const settle = () => vi.advanceTimersByTimeAsync(50);

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("native SpeechRecognition", () => {
  it("starts a native session, streams 16 kHz frames and dispatches its results, then sends what is left and ends on stop", async () => {
    const rig = makeRig();
    const added: string[] = [];
    rig.rec.addEventListener("result", () => added.push("result"));
    rig.rec.addEventListener("end", () => added.push("end"));
    rig.rec.whisperModel = "base";
    rig.rec.whisperTuning = { WHISPER_SILENCE_MS: 900 };
    const level = { current: 0 };
    rig.rec.whisperLevel = level;
    rig.rec.start();
    expect(() => rig.rec.start()).toThrow(/already started/);
    await settle();
    expect(rig.ipc.calls.find((c) => c.name === "speech_recognizer_start")?.args).toEqual({
      lang: "ja-JP",
      interimResults: true,
      model: "base",
      tuning: { WHISPER_SILENCE_MS: 900 },
    });
    expect(rig.audio.contexts[0].sampleRate).toBe(16000);
    expect(rig.log).toEqual(["start"]);

    rig.audio.frame(0.5);
    await settle();
    expect(rig.feeds).toHaveLength(1);
    const sent = rig.feeds[0] as { sessionId: number; samples: unknown };
    expect(sent.sessionId).toBe(7);
    // As bytes through the bridge, never a list of numbers or a text the page encoded.
    expect(sent.samples).toEqual(new Float32Array(4096).fill(0.5));
    expect(level.current).toBeCloseTo(0.5, 6);

    rig.ipc.fire("tessivo://speech-result", { sessionId: 7, resultIndex: 0, transcript: "今日", isFinal: false });
    rig.ipc.fire("tessivo://speech-result", { sessionId: 99, resultIndex: 0, transcript: "他人", isFinal: true });
    rig.ipc.fire("tessivo://speech-result", { sessionId: 7, resultIndex: 0, transcript: "今日は", isFinal: true });
    // The last words before the stop are sent before it, though they fill no whole frame.
    rig.audio.samples(1024, 0.25);
    rig.rec.stop();
    rig.audio.frame(0.5);
    await settle();
    expect(rig.feeds).toHaveLength(2);
    expect((rig.feeds[1] as { samples: unknown }).samples).toEqual(new Float32Array(1024).fill(0.25));
    const order = rig.ipc.calls.map((c) => c.name).filter((n) => n.startsWith("speech_recognizer_"));
    expect(order).toEqual(["speech_recognizer_start", "speech_recognizer_feed", "speech_recognizer_feed", "speech_recognizer_stop"]);
    expect(rig.log).toEqual(["start", "result 0/1 interim 今日", "result 0/1 final 今日は", "result 1/2 final 最後です", "end"]);
    expect(added).toEqual(["result", "result", "result", "end"]);
    expect(rig.audio.streams[0].stopped).toBe(1);
    expect(rig.audio.contexts[0].state).toBe("closed");

    // It can run again after its end.
    rig.rec.start();
    await settle();
    expect(rig.log.at(-1)).toBe("start");
  });

  it("fails with service-not-allowed, the native cause and its kind, then ends, when the model is not installed", async () => {
    const rig = makeRig({ model: false });
    rig.rec.start();
    await settle();
    expect(rig.log).toEqual(["error service-not-allowed (Whisper model not found: /m/ggml-base.bin) [model-not-found]", "end"]);
    expect(rig.audio.contexts).toHaveLength(0);
  });

  it("maps a refused microphone to not-allowed and lets the session go", async () => {
    const rig = makeRig();
    rig.audio.failNextMic(new DOMException("no", "NotAllowedError"));
    rig.rec.start();
    await settle();
    expect(rig.log).toEqual(["error not-allowed (NotAllowedError)", "end"]);
    expect(rig.ipc.calls.some((c) => c.name === "speech_recognizer_abort")).toBe(true);
  });

  it.each([
    ["PermissionDeniedError", "not-allowed"],
    ["NotFoundError", "audio-capture"],
    // A busy device is no missing one: a code that is not lasting, so it is tried again.
    ["NotReadableError", "aborted"],
  ])("maps a microphone failing with %s to %s", async (name, code) => {
    const rig = makeRig();
    rig.audio.failNextMic(new DOMException("no", name));
    rig.rec.start();
    await settle();
    expect(rig.log).toEqual([`error ${code} (${name})`, "end"]);
  });

  it("abort ends at once and drops later results; interims are left out unless asked for", async () => {
    const rig = makeRig();
    rig.rec.interimResults = false;
    rig.rec.start();
    await settle();
    rig.ipc.fire("tessivo://speech-result", { sessionId: 7, resultIndex: 0, transcript: "途中", isFinal: false });
    rig.rec.abort();
    rig.ipc.fire("tessivo://speech-result", { sessionId: 7, resultIndex: 0, transcript: "途中です", isFinal: true });
    await settle();
    expect(rig.log).toEqual(["start", "end"]);
    expect(rig.ipc.calls.filter((c) => c.name === "speech_recognizer_abort")).toHaveLength(1);
  });

  it("a single-shot recognition ends with its first final; a failed transcription's own text comes before the end", async () => {
    const rig = makeRig();
    rig.rec.continuous = false;
    rig.rec.start();
    await settle();
    rig.ipc.fire("tessivo://speech-result", { sessionId: 7, resultIndex: 0, transcript: "はい", isFinal: true });
    await settle();
    expect(rig.log).toEqual(["start", "result 0/1 final はい", "end"]);

    const other = makeRig();
    other.rec.start();
    await settle();
    const failed = "Whisper transcription failed: Failed to run the encoder.";
    other.ipc.fire("tessivo://speech-error", { sessionId: 7, error: failed });
    other.ipc.fire("tessivo://speech-end", { sessionId: 7 });
    await settle();
    expect(other.log).toEqual(["start", `error ${failed} (${failed})`, "end"]);
  });

  it("reads a mid-run native error as a start failure is read: its code and then its cause", async () => {
    const rig = makeRig();
    rig.rec.start();
    await settle();
    rig.ipc.fire("tessivo://speech-error", { sessionId: 7, error: "service-not-allowed: Whisper model not found: /m/ggml-base.bin" });
    rig.ipc.fire("tessivo://speech-error", { sessionId: 7, error: "network" });
    await settle();
    expect(rig.log).toEqual(["start", "error service-not-allowed (Whisper model not found: /m/ggml-base.bin)", "error network"]);
  });

  it("stop before the session is up still ends it", async () => {
    const rig = makeRig();
    rig.rec.start();
    rig.rec.stop();
    await settle();
    expect(rig.log.at(-1)).toBe("end");
    expect(rig.log).not.toContain("error service-not-allowed");
  });
});

describe("ensureSpeechRecognition", () => {
  it("installs the native class only where the page has none and the shell is there", () => {
    const w = window as unknown as Record<string, unknown>;
    delete w.SpeechRecognition;
    delete w.webkitSpeechRecognition;
    expect(ensureSpeechRecognition()).toBe(false);
    installFakeIpc();
    expect(ensureSpeechRecognition()).toBe(true);
    expect(typeof w.SpeechRecognition).toBe("function");
    expect(w.webkitSpeechRecognition).toBe(w.SpeechRecognition);
    const own = function Own() {};
    w.SpeechRecognition = own;
    expect(ensureSpeechRecognition()).toBe(true);
    expect(w.SpeechRecognition).toBe(own);
    delete w.SpeechRecognition;
    delete w.webkitSpeechRecognition;
  });
});
