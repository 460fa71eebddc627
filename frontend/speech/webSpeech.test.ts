import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { NativeErrorKind } from "../platform/ipc";
import { installFakeIpc } from "../platform/testing";
import { resetSettingsForTesting } from "../settings/settingsStore";
import { resetTuneCacheForTesting } from "../settings/tuneParams";
import { MIC_DENIED_TEXT, MIC_MISSING_TEXT } from "./micErrors";
import { SPEECH_MODEL_MISSING_TEXT } from "./speechModel";
import { createSttEngine, type SttEngine } from "./sttEngine";
import { installFakeAudio, type FakeAudio } from "../test/fakeAudio";
import type { FinalRecord, InterimRecord } from "./types";
import type { RecognitionConstructor, RecognitionResultEventLike } from "./webSpeech";

class FakeRecognition {
  static made: FakeRecognition[] = [];
  lang = "";
  continuous = false;
  interimResults = false;
  maxAlternatives = 0;
  onresult: ((e: RecognitionResultEventLike) => void) | null = null;
  onerror: ((e: { error: string; message?: string; kind?: NativeErrorKind }) => void) | null = null;
  onend: (() => void) | null = null;
  starts = 0;
  stops = 0;
  failStart: unknown = null;
  private results: { isFinal: boolean; 0: { transcript: string }; length: 1 }[] = [];
  constructor() {
    FakeRecognition.made.push(this);
  }
  start() {
    if (this.failStart) throw this.failStart;
    this.starts++;
  }
  stop() {
    this.stops++;
  }
  /** Replaces the latest result when it was interim, like a browser session does. */
  say(transcript: string, isFinal: boolean) {
    const last = this.results.at(-1);
    const index = last && !last.isFinal ? this.results.length - 1 : this.results.length;
    this.results[index] = { isFinal, 0: { transcript }, length: 1 };
    this.onresult?.({ resultIndex: index, results: this.results });
  }
  end() {
    this.onend?.();
  }
}

interface Rig {
  engine: SttEngine;
  audio: FakeAudio;
  finals: FinalRecord[];
  interims: InterimRecord[];
  errors: string[];
  transcript: boolean;
  rec(): FakeRecognition;
}

function makeRig(): Rig {
  installFakeIpc();
  const audio = installFakeAudio();
  const rig: Rig = {
    audio,
    finals: [],
    interims: [],
    errors: [],
    transcript: false,
    rec: () => FakeRecognition.made.at(-1)!,
    engine: null as unknown as SttEngine,
  };
  rig.engine = createSttEngine({
    callbacks: () => ({
      onResult: (r) => rig.finals.push(r),
      onInterim: (r) => rig.interims.push(r),
      onError: (t) => rig.errors.push(t),
      isTranscriptMode: () => rig.transcript,
    }),
    audio: audio.platform,
    recognition: () => FakeRecognition as unknown as RecognitionConstructor,
  });
  return rig;
}

beforeEach(() => {
  vi.useFakeTimers();
  FakeRecognition.made = [];
  resetSettingsForTesting();
  resetTuneCacheForTesting();
});
afterEach(() => vi.useRealTimers());

describe("web speech", () => {
  it("starts continuous ja-JP recognition after a microphone probe", async () => {
    const rig = makeRig();
    await rig.engine.start();
    expect(rig.engine.getRuntimeEngine()).toBe("webspeech");
    expect(rig.audio.constraints).toEqual([{ audio: true }]);
    expect(rig.audio.streams[0].stopped).toBe(1);
    const rec = rig.rec();
    expect([rec.lang, rec.continuous, rec.interimResults, rec.maxAlternatives, rec.starts]).toEqual(["ja-JP", true, true, 1, 1]);
  });

  it("glues final pieces within FLUSH_DELAY into one final with an ideographic space", async () => {
    const rig = makeRig();
    await rig.engine.start();
    rig.rec().say("今日は", false);
    rig.rec().say("今日は", true);
    expect(rig.finals).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(400);
    rig.rec().say("晴れです。", true);
    expect(rig.finals).toEqual([{ id: rig.interims[0].id, text: "今日は\u3000晴れです。", trigger: null, isFinal: true }]);

    // A lone piece waits FLUSH_DELAY, and the next utterance has a new id.
    rig.rec().say("そうそう", true);
    await vi.advanceTimersByTimeAsync(499);
    expect(rig.finals).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(rig.finals[1].text).toBe("そう");
    expect(rig.finals[1].id).not.toBe(rig.finals[0].id);
  });

  it("hands pieces out at once on a minutes board and at FLUSH_MAX_CHARS combined", async () => {
    const rig = makeRig();
    await rig.engine.start();
    rig.rec().say("八文字の言葉です", true);
    rig.rec().say("七文字の言葉だ", true);
    expect(rig.finals.map((f) => f.text)).toEqual(["八文字の言葉です\u3000七文字の言葉だ"]);

    rig.transcript = true;
    rig.rec().say("一つ目", true);
    rig.rec().say("二つ目", true);
    expect(rig.finals.map((f) => f.text).slice(1)).toEqual(["一つ目", "二つ目"]);
  });

  it("on its end hands out a pending interim of 2+ characters and restarts; stop ends it for good", async () => {
    const rig = makeRig();
    await rig.engine.start();
    const rec = rig.rec();
    rec.say("あ", false);
    rec.end();
    expect(rig.finals).toHaveLength(0);
    expect(rec.starts).toBe(2);
    rec.say("途中の言葉", false);
    rec.end();
    expect(rig.finals.map((f) => f.text)).toEqual(["途中の言葉"]);
    expect(rec.starts).toBe(3);

    // What it still hands out after a stop is kept: its final stands for the interim piece.
    rec.say("最後", false);
    rig.engine.stop();
    expect(rec.stops).toBe(1);
    expect(rig.finals.map((f) => f.text)).toEqual(["途中の言葉"]);
    rec.say("最後の言葉", true);
    expect(rig.finals.map((f) => f.text)).toEqual(["途中の言葉", "最後の言葉"]);
    rec.end();
    await vi.advanceTimersByTimeAsync(1000);
    expect(rec.starts).toBe(3);
    expect(rig.finals).toHaveLength(2);
  });

  it("a stopped recognizer that ends without a final hands out its last interim piece at its end", async () => {
    const rig = makeRig();
    await rig.engine.start();
    const rec = rig.rec();
    rec.say("言いかけ", false);
    rig.engine.stop();
    expect(rig.finals).toHaveLength(0);
    rec.end();
    expect(rig.finals.map((f) => f.text)).toEqual(["言いかけ"]);
    expect(rec.starts).toBe(1);
    rec.say("終わった後", true);
    expect(rig.finals).toHaveLength(1);
  });

  it("stops a replaced recognizer and ignores what it still delivers", async () => {
    const rig = makeRig();
    await rig.engine.start();
    const first = rig.rec();
    first.say("古い", false);
    await rig.engine.start();
    const second = rig.rec();
    expect(second).not.toBe(first);
    expect(first.stops).toBe(1);
    first.say("古い話です。", true);
    first.end();
    expect(rig.finals).toHaveLength(0);
    expect(first.starts).toBe(1);
    second.say("新しい話です。", true);
    expect(rig.finals.map((f) => f.text)).toEqual(["新しい話です。"]);
  });

  const encoderFailed = "Whisper transcription failed: Failed to run the encoder.";
  it.each([
    ["not-allowed", "", ["マイクへのアクセスが拒否されました"], false],
    ["no-speech", "", [], true],
    ["network", "", ["音声認識エラー: network"], true],
    ["service-not-allowed", "", ["音声認識エラー: service-not-allowed"], false],
    ["audio-capture", "NotFoundError", [MIC_MISSING_TEXT], false],
    ["service-not-allowed", "Whisper model not found: /m/ggml-small.bin", [SPEECH_MODEL_MISSING_TEXT], false, "model-not-found"],
    ["service-not-allowed", "no model here", [SPEECH_MODEL_MISSING_TEXT], false, "model-not-found"],
    ["service-not-allowed", "Whisper model not found: /m/ggml-small.bin", ["音声認識エラー: Whisper model not found: /m/ggml-small.bin"], false],
    ["service-not-allowed", "Failed to load Whisper model (/m/ggml-small.bin): broken", ["音声認識エラー: Failed to load Whisper model (/m/ggml-small.bin): broken"], false],
    [encoderFailed, encoderFailed, [`音声認識エラー: ${encoderFailed}`], true],
  ] as [string, string, string[], boolean, NativeErrorKind?][])("reports recognition error %s (%s) and restarts after it: %s", async (code, message, errors, restarts, kind) => {
    const rig = makeRig();
    await rig.engine.start();
    rig.rec().onerror?.(kind ? { error: code, message, kind } : { error: code, message });
    rig.rec().end();
    expect(rig.errors).toEqual(errors);
    expect(rig.rec().starts).toBe(restarts ? 2 : 1);
  });

  it.each([
    [new DOMException("no", "NotAllowedError"), MIC_DENIED_TEXT],
    [new DOMException("none", "NotFoundError"), MIC_MISSING_TEXT],
    [new DOMException("stop", "AbortError"), "マイクの初期化に失敗しました: AbortError"],
  ])("a failed microphone probe reports and starts nothing", async (error, text) => {
    const rig = makeRig();
    rig.audio.failNextMic(error);
    await rig.engine.start();
    expect(rig.errors).toEqual([text]);
    expect(FakeRecognition.made).toHaveLength(0);
  });

  it("reports a page without recognition and a recognizer that cannot start", async () => {
    installFakeIpc();
    const errors: string[] = [];
    const callbacks = () => ({ onResult: () => {}, onInterim: () => {}, onError: (t: string) => errors.push(t), isTranscriptMode: () => false });
    const none = createSttEngine({ callbacks, audio: installFakeAudio().platform, recognition: () => null });
    await none.start();
    expect(errors).toEqual(["このブラウザは音声認識をサポートしていません"]);

    class Broken extends FakeRecognition {
      failStart = new Error("busy");
    }
    const broken = createSttEngine({ callbacks, audio: installFakeAudio().platform, recognition: () => Broken as unknown as RecognitionConstructor });
    await broken.start();
    expect(errors[1]).toBe("音声認識の開始に失敗しました: Error: busy");
  });
});
