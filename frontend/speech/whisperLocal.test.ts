import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { NativeError } from "../platform/ipc";
import { installFakeIpc, type FakeIpc } from "../platform/testing";
import { resetSettingsForTesting } from "../settings/settingsStore";
import { resetTuneCacheForTesting } from "../settings/tuneParams";
import { MIC_DENIED_TEXT, MIC_MISSING_TEXT } from "./micErrors";
import { createSttEngine, WHISPER_MODEL_MISSING_TEXT, type SttEngine } from "./sttEngine";
import { FRAME, installFakeAudio, type FakeAudio } from "../test/fakeAudio";
import type { FinalRecord, InterimRecord } from "./types";
import type { RecognitionConstructor } from "./webSpeech";

const LOUD = 0.01;
const QUIET = 0;
const FRAME_MS = 256;

interface PendingCall {
  samples: Float32Array;
  model: unknown;
  resolve(value: unknown): void;
  reject(error: unknown): void;
}

interface Rig {
  ipc: FakeIpc;
  audio: FakeAudio;
  engine: SttEngine;
  calls: PendingCall[];
  interims: InterimRecord[];
  finals: FinalRecord[];
  errors: string[];
  recognitionMade: number;
  /** Delivers frames of one amplitude, one every 256 ms of fake time. */
  frames(count: number, amplitude: number): Promise<void>;
  /** Advances fake time to this many ms after the rig was made. */
  until(ms: number): Promise<void>;
  /** Answers the oldest unanswered call with segments of these texts. */
  answer(...texts: string[]): Promise<void>;
  fail(error: unknown): Promise<void>;
}

function makeRig(config: Record<string, unknown> = { engine: "whisper-local", model: "base" }): Rig {
  localStorage.setItem("tessivo_stt_config", JSON.stringify(config));
  const ipc = installFakeIpc();
  const audio = installFakeAudio();
  const t0 = Date.now();
  const calls: PendingCall[] = [];
  const open: PendingCall[] = [];
  ipc.on("get_whisper_model_status", () => ({ modelPath: "/m", exists: true, sizeBytes: 1, loadable: true, message: "" }));
  ipc.on(
    "transcribe_whisper_audio",
    (args) =>
      new Promise((resolve, reject) => {
        const call = { samples: args.samples as Float32Array, model: args.model, resolve, reject };
        calls.push(call);
        open.push(call);
      }),
  );
  const rig: Rig = {
    ipc,
    audio,
    calls,
    interims: [],
    finals: [],
    errors: [],
    recognitionMade: 0,
    engine: null as unknown as SttEngine,
    async frames(count, amplitude) {
      for (let i = 0; i < count; i++) {
        audio.frame(amplitude);
        await vi.advanceTimersByTimeAsync(FRAME_MS);
      }
    },
    async until(ms) {
      await vi.advanceTimersByTimeAsync(Math.max(0, t0 + ms - Date.now()));
    },
    async answer(...texts) {
      open.shift()!.resolve(texts.map((text, i) => ({ t0Ms: i * 1000, t1Ms: i * 1000 + 1000, text })));
      await vi.advanceTimersByTimeAsync(0);
    },
    async fail(error) {
      open.shift()!.reject(error);
      await vi.advanceTimersByTimeAsync(0);
    },
  };
  class FakeRecognition {
    lang = "";
    continuous = false;
    interimResults = false;
    maxAlternatives = 0;
    onresult = null;
    onerror = null;
    onend = null;
    constructor() {
      rig.recognitionMade++;
    }
    start() {}
    stop() {}
  }
  rig.engine = createSttEngine({
    callbacks: () => ({
      onResult: (r) => rig.finals.push(r),
      onInterim: (r) => rig.interims.push(r),
      onError: (t) => rig.errors.push(t),
      isTranscriptMode: () => false,
    }),
    audio: audio.platform,
    recognition: () => FakeRecognition as unknown as RecognitionConstructor,
  });
  return rig;
}

beforeEach(() => {
  vi.useFakeTimers();
  resetSettingsForTesting();
  resetTuneCacheForTesting();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("whisper-local speech detection", () => {
  it("confirms speech only after enough loud frames in a row, and never calls for under 1 s", async () => {
    const rig = makeRig();
    await rig.engine.start();
    expect(rig.engine.getRuntimeEngine()).toBe("whisper-local");
    // Two loud frames and a quiet one, over and over: never confirmed.
    for (let i = 0; i < 5; i++) {
      await rig.frames(2, LOUD);
      await rig.frames(1, QUIET);
    }
    expect(rig.calls).toHaveLength(0);

    // Three in a row confirm it, but the window after a bump holds only those 768 ms.
    rig.engine.bumpAndResetBuffer();
    await rig.frames(3, LOUD);
    await vi.advanceTimersByTimeAsync(900);
    expect(rig.calls).toHaveLength(0);
    await rig.frames(1, LOUD);
    await vi.advanceTimersByTimeAsync(900);
    expect(rig.calls).toHaveLength(1);
    expect(rig.calls[0].samples).toHaveLength(4 * FRAME);
    // Sent as a typed array, which the bridge carries as bytes.
    expect(rig.calls[0].samples).toBeInstanceOf(Float32Array);
    expect(rig.calls[0].model).toBe("base");
  });

  it("hands out changed interims and one final after the silence, all under one id", async () => {
    const rig = makeRig();
    await rig.engine.start();
    await rig.frames(7, LOUD);
    expect(rig.calls).toHaveLength(1);
    await rig.answer("今日は");
    await rig.frames(4, LOUD);
    expect(rig.calls).toHaveLength(2);
    await rig.answer("今日は");
    expect(rig.interims.map((i) => i.text)).toEqual(["今日は"]);

    // Quiet from here: the final comes once the last loud frame is 700 ms old.
    await rig.frames(1, QUIET);
    expect(rig.calls).toHaveLength(2);
    await rig.frames(1, QUIET);
    expect(rig.calls).toHaveLength(3);
    await rig.answer("しかし", "問題です");
    expect(rig.finals).toEqual([{ id: rig.interims[0].id, text: "しかし問題です", trigger: "contrast", isFinal: true }]);
    expect(rig.interims[0].id).toMatch(/^u-\d+$/);

    // Back to waiting: no call while it stays quiet.
    await rig.frames(10, QUIET);
    expect(rig.calls).toHaveLength(3);
  });

  it("runs a final asked for during an interim call right after it, under the same id", async () => {
    const rig = makeRig();
    await rig.engine.start();
    await rig.frames(7, LOUD);
    expect(rig.calls).toHaveLength(1);
    rig.engine.stop();
    expect(rig.calls).toHaveLength(1);
    await rig.answer("途中");
    expect(rig.calls).toHaveLength(2);
    expect(rig.calls[1].samples).toHaveLength(7 * FRAME);
    await rig.answer("途中までです");
    expect(rig.finals.map((f) => [f.id, f.text])).toEqual([[rig.interims[0].id, "途中までです"]]);
  });

  it("keeps the audio that arrives while a final is transcribed for the next utterance", async () => {
    const rig = makeRig();
    await rig.engine.start();
    await rig.frames(7, LOUD);
    await rig.answer("最初の話");
    await rig.frames(1, QUIET);
    await rig.answer("最初の話");
    await rig.frames(2, QUIET);
    // The silence check asked for the final over the 10 frames so far.
    expect(rig.calls).toHaveLength(3);
    expect(rig.calls[2].samples).toHaveLength(10 * FRAME);
    // Someone speaks on while the final runs.
    await rig.frames(5, LOUD);
    await rig.answer("最初の話です");
    expect(rig.finals.map((f) => f.text)).toEqual(["最初の話です"]);

    await rig.frames(1, LOUD);
    await rig.until(4596);
    expect(rig.calls).toHaveLength(4);
    expect(rig.calls[3].samples).toHaveLength(6 * FRAME);
    await rig.answer("次の話");
    const firstId = rig.finals[0].id;
    expect(rig.interims.at(-1)).toEqual({ id: expect.not.stringMatching(`^${firstId}$`), text: "次の話" });
  });

  it("transcribes a long stretch without a final over its latest 30 s only", async () => {
    const rig = makeRig();
    await rig.engine.start();
    let n = 0;
    // 40 s of speech whose interims always change, so no final comes.
    for (let s = 0; s < 157; s++) {
      await rig.frames(1, LOUD);
      if (s % 16 === 15 && rig.calls.length > n) {
        n++;
        await rig.answer(`話 ${n}`);
      }
    }
    const lengths = rig.calls.map((c) => c.samples.length);
    expect(Math.max(...lengths)).toBe(480000);
    expect(lengths.at(-1)).toBe(480000);
    expect(rig.finals).toHaveLength(0);
  });

  it("treats audio before a bump as done and gives no late interim to the committed utterance", async () => {
    const rig = makeRig();
    await rig.engine.start();
    await rig.frames(7, LOUD);
    await rig.answer("前半");
    const firstId = rig.interims[0].id;
    await rig.frames(3, LOUD);
    expect(rig.calls).toHaveLength(2);
    rig.engine.bumpAndResetBuffer();
    await rig.answer("前半の続き");
    expect(rig.interims.map((i) => i.text)).toEqual(["前半"]);

    await rig.frames(5, LOUD);
    expect(rig.calls).toHaveLength(3);
    expect(rig.calls[2].samples).toHaveLength(5 * FRAME);
    await rig.answer("後半");
    expect(rig.interims.at(-1)!.text).toBe("後半");
    expect(rig.interims.at(-1)!.id).not.toBe(firstId);
  });
});

describe("whisper-local replies", () => {
  it.each([
    ["a hallucinated phrase", () => [{ t0Ms: 0, t1Ms: 1, text: "ご視聴ありがとうございました。" }], []],
    ["no segments", () => [], []],
    ["the native reply for hearing nothing", () => Promise.reject(new NativeError("Whisper returned empty transcription", "empty-transcription")), []],
    ["hearing nothing in other words", () => Promise.reject(new NativeError("nothing heard", "empty-transcription")), []],
    ["the empty-run text without its kind", () => Promise.reject("Whisper returned empty transcription"), ["Whisper returned empty transcription"]],
    ["a native error text", () => Promise.reject("Whisper model not found: /m/ggml-base.bin"), ["Whisper model not found: /m/ggml-base.bin"]],
    ["an error that is not a text", () => Promise.reject(new Error("boom")), ["Whisper transcription failed: boom"]],
  ])("an interim with %s shows nothing, so silence never gives a final", async (_what, reply, errors) => {
    const rig = makeRig();
    rig.ipc.on("transcribe_whisper_audio", reply as () => unknown);
    await rig.engine.start();
    await rig.frames(7, LOUD);
    await rig.frames(8, QUIET);
    expect(rig.interims).toHaveLength(0);
    expect(rig.finals).toHaveLength(0);
    expect(new Set(rig.errors)).toEqual(new Set(errors));
    // Capture goes on: more speech is still transcribed.
    const before = rig.ipc.calls.filter((c) => c.name === "transcribe_whisper_audio").length;
    await rig.frames(4, LOUD);
    expect(rig.ipc.calls.filter((c) => c.name === "transcribe_whisper_audio").length).toBeGreaterThan(before);
  });

  it.each([
    ["blank segments", (rig: Rig) => rig.answer("  ")],
    ["the native reply for hearing nothing", (rig: Rig) => rig.fail(new NativeError("Whisper returned empty transcription", "empty-transcription"))],
  ])("reports an empty final (%s) and starts the next utterance afresh", async (_what, reply) => {
    const rig = makeRig();
    await rig.engine.start();
    await rig.frames(7, LOUD);
    await rig.answer("何か");
    await rig.until(1800);
    await rig.answer("何か");
    await rig.until(2450);
    expect(rig.calls).toHaveLength(3);
    await reply(rig);
    expect(rig.errors).toEqual(["Whisperの文字起こし結果が空でした"]);
    expect(rig.finals).toHaveLength(0);
    await rig.frames(5, LOUD);
    expect(rig.calls.at(-1)!.samples).toHaveLength(5 * FRAME);
  });

  it("drops a hallucinated final silently and resets", async () => {
    const rig = makeRig();
    await rig.engine.start();
    await rig.frames(7, LOUD);
    await rig.answer("何か");
    await rig.until(1800);
    await rig.answer("何か");
    await rig.until(2450);
    await rig.answer("Thank you for watching!!");
    expect(rig.finals).toHaveLength(0);
    expect(rig.errors).toHaveLength(0);
    await rig.frames(5, QUIET);
    expect(rig.calls).toHaveLength(3);
  });
});

describe("whisper-local start and stop", () => {
  it("stop hands out one last final with at least 1 s of speech, nothing with less", async () => {
    const rig = makeRig();
    await rig.engine.start();
    await rig.frames(5, LOUD);
    rig.audio.samples(1024, LOUD);
    rig.engine.stop();
    // The interim call that was running goes first.
    expect(rig.calls).toHaveLength(1);
    await rig.answer("最後");
    expect(rig.calls).toHaveLength(2);
    // The last call hears up to the stop, the part of a frame included.
    expect(rig.calls[1].samples.length).toBe(5 * 4096 + 1024);
    await rig.answer("最後の言葉");
    expect(rig.finals.map((f) => f.text)).toEqual(["最後の言葉"]);
    const stream = rig.audio.streams[0];
    expect(stream.stopped).toBe(1);
    expect(rig.audio.contexts[0].state).toBe("closed");

    await rig.engine.start();
    await rig.frames(3, LOUD);
    rig.engine.stop();
    await vi.advanceTimersByTimeAsync(2000);
    expect(rig.calls).toHaveLength(2);
  });

  it("opens the chosen microphone exactly, resumes a suspended context and wires a silent graph", async () => {
    const rig = makeRig({ engine: "whisper-local", model: "small", deviceId: "mic-2" });
    rig.audio.contextState = "suspended";
    await rig.engine.start();
    expect(rig.audio.constraints).toEqual([{ audio: { deviceId: { exact: "mic-2" } } }]);
    const ctx = rig.audio.contexts[0];
    expect(ctx.sampleRate).toBe(16000);
    expect(ctx.resumed).toBe(true);
    expect(ctx.processors[0].bufferSize).toBe(1024);
    const gain = ctx.processors[0].connectedTo[0] as unknown as { gain: { value: number }; connectedTo: unknown[] };
    expect(gain.gain.value).toBe(0);
    expect(gain.connectedTo).toEqual([ctx.destination]);

    // A second start replaces the first capture.
    await rig.engine.start();
    expect(rig.audio.streams[0].stopped).toBe(1);
    expect(ctx.state).toBe("closed");
    expect(rig.audio.live()).toBe(rig.audio.contexts[1].processors[0]);
  });

  it.each([
    ["NotAllowedError", MIC_DENIED_TEXT],
    ["NotFoundError", MIC_MISSING_TEXT],
    ["AbortError", "Whisper録音の開始に失敗しました: AbortError"],
  ])("reports a microphone failing with %s and captures nothing", async (name, text) => {
    const rig = makeRig();
    rig.audio.failNextMic(new DOMException("no", name));
    await rig.engine.start();
    expect(rig.errors).toEqual([text]);
    expect(rig.audio.live()).toBeNull();
  });

  it("falls back to web speech when the model is missing (saying so) or its status fails (silently)", async () => {
    const rig = makeRig();
    rig.ipc.on("get_whisper_model_status", () => ({ modelPath: "/m", exists: false, sizeBytes: null, loadable: false, message: "" }));
    await rig.engine.start();
    expect(rig.errors).toEqual([WHISPER_MODEL_MISSING_TEXT]);
    expect(rig.engine.getRuntimeEngine()).toBe("webspeech");
    expect(rig.recognitionMade).toBe(1);

    rig.ipc.on("get_whisper_model_status", () => Promise.reject("boom"));
    await rig.engine.start();
    expect(rig.errors).toHaveLength(1);
    expect(rig.recognitionMade).toBe(2);
    expect(rig.audio.contexts).toHaveLength(0);
  });
});
