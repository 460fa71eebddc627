import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { createNativeSpeechRecognition } from "../platform/speechRecognition";
import { NativeError } from "../platform/ipc";
import { installFakeIpc } from "../platform/testing";
import { resetSettingsForTesting } from "../settings/settingsStore";
import { resetTuneCacheForTesting, setTuneParam } from "../settings/tuneParams";
import { SPEECH_MODEL_DAMAGED_TEXT, SPEECH_MODEL_MISSING_TEXT } from "./speechModel";
import { createSttEngine } from "./sttEngine";
import { installFakeAudio } from "../test/fakeAudio";
import type { RecognitionConstructor } from "./webSpeech";

beforeEach(() => {
  vi.useFakeTimers();
  resetSettingsForTesting();
  resetTuneCacheForTesting();
});
afterEach(() => vi.useRealTimers());

function engineOnNativeRecognition(modelInstalled: boolean, startFailure: unknown = "service-not-allowed") {
  const ipc = installFakeIpc();
  const audio = installFakeAudio();
  let starts = 0;
  ipc.on("get_whisper_model_status", (args) => ({
    modelPath: `/m/ggml-${String(args.model)}.bin`,
    exists: modelInstalled,
    sizeBytes: modelInstalled ? 1 : null,
    loadable: modelInstalled,
    message: "",
  }));
  ipc.on("speech_recognizer_start", () => {
    starts++;
    return modelInstalled ? { sessionId: starts } : Promise.reject(startFailure);
  });
  ipc.on("speech_recognizer_feed", () => null);
  ipc.on("speech_recognizer_stop", (args) => {
    setTimeout(() => ipc.fire("tessivo://speech-end", { sessionId: args.sessionId }));
    return null;
  });
  ipc.on("speech_recognizer_abort", () => null);
  const Recognition = createNativeSpeechRecognition(audio.platform);
  const finals: string[] = [];
  const errors: string[] = [];
  const engine = createSttEngine({
    callbacks: () => ({
      onResult: (r) => finals.push(r.text),
      onInterim: () => {},
      onError: (t) => errors.push(t),
      isTranscriptMode: () => false,
    }),
    audio: audio.platform,
    recognition: () => Recognition as unknown as RecognitionConstructor,
  });
  return { ipc, audio, engine, finals, errors, starts: () => starts };
}

it.each(["webspeech", "whisper-local"])(
  "with %s chosen and the named model missing, recording says one thing (download it) and starts nothing",
  async (engine) => {
    localStorage.setItem("tessivo_stt_config", JSON.stringify({ engine, model: "base" }));
    const rig = engineOnNativeRecognition(false);
    await rig.engine.start();
    await vi.advanceTimersByTimeAsync(2000);
    expect(rig.errors).toEqual([SPEECH_MODEL_MISSING_TEXT]);
    expect(rig.ipc.calls.find((c) => c.name === "get_whisper_model_status")?.args).toEqual({ model: "base" });
    expect(rig.starts()).toBe(0);
    expect(rig.ipc.calls.some((c) => c.name === "transcribe_whisper_audio")).toBe(false);
  },
);

it("with the model's file there but not loadable, recording calls it damaged, as the speech tab does, and starts nothing", async () => {
  localStorage.setItem("tessivo_stt_config", JSON.stringify({ engine: "webspeech", model: "small" }));
  const rig = engineOnNativeRecognition(false);
  rig.ipc.on("get_whisper_model_status", () => ({ modelPath: "/m/ggml-small.bin", exists: true, sizeBytes: 12, loadable: false, message: "damaged" }));
  await rig.engine.start();
  await vi.advanceTimersByTimeAsync(2000);
  expect(rig.errors).toEqual([SPEECH_MODEL_DAMAGED_TEXT]);
  expect(rig.starts()).toBe(0);
});

it.each([
  ["the native reply", new NativeError("service-not-allowed: Whisper model not found: /m/ggml-small.bin", "model-not-found"), SPEECH_MODEL_MISSING_TEXT],
  ["the kind in other words", new NativeError("service-not-allowed: no such model", "model-not-found"), SPEECH_MODEL_MISSING_TEXT],
  ["the text without its kind", "service-not-allowed: Whisper model not found: /m/ggml-small.bin", "音声認識エラー: Whisper model not found: /m/ggml-small.bin"],
])("a model gone between the check and the start (%s) is reported once, without spinning", async (_what, failure, said) => {
  const rig = engineOnNativeRecognition(false, failure);
  rig.ipc.on("get_whisper_model_status", () => Promise.reject("no answer"));
  await rig.engine.start();
  await vi.advanceTimersByTimeAsync(2000);
  expect(rig.errors).toEqual([said]);
  expect(rig.starts()).toBe(1);
});

it("the native recognizer is started with the model the settings name and the whisper tuning", async () => {
  localStorage.setItem("tessivo_stt_config", JSON.stringify({ engine: "webspeech", model: "medium" }));
  localStorage.setItem("tessivo_tune_params", JSON.stringify({ WHISPER_SILENCE_MS: 1200 }));
  const rig = engineOnNativeRecognition(true);
  await rig.engine.start();
  await vi.advanceTimersByTimeAsync(10);
  expect(rig.ipc.calls.find((c) => c.name === "speech_recognizer_start")?.args).toEqual({
    lang: "ja-JP",
    interimResults: true,
    model: "medium",
    tuning: { WHISPER_SILENCE_MS: 1200, WHISPER_RMS_THRESHOLD: 0.00012, WHISPER_CONFIRM_FRAMES: 3, WHISPER_INTERIM_INTERVAL: 900 },
  });
});

it("web speech on the native recognizer glues its finals and stops cleanly", async () => {
  const rig = engineOnNativeRecognition(true);
  await rig.engine.start();
  await vi.advanceTimersByTimeAsync(10);
  rig.ipc.fire("tessivo://speech-result", { sessionId: 1, resultIndex: 0, transcript: "今日は", isFinal: true });
  rig.ipc.fire("tessivo://speech-result", { sessionId: 1, resultIndex: 1, transcript: "晴れです。", isFinal: true });
  expect(rig.finals).toEqual(["今日は\u3000晴れです。"]);
  rig.engine.stop();
  await vi.advanceTimersByTimeAsync(100);
  // Its end does not restart it: one native session in all.
  expect(rig.starts()).toBe(1);
  expect(rig.ipc.calls.filter((c) => c.name === "speech_recognizer_stop")).toHaveLength(1);
});

it("the final the native recognizer hands out after a stop reaches the pipeline", async () => {
  const rig = engineOnNativeRecognition(true);
  await rig.engine.start();
  await vi.advanceTimersByTimeAsync(10);
  rig.ipc.fire("tessivo://speech-result", { sessionId: 1, resultIndex: 0, transcript: "最後の", isFinal: false });
  // The stop answers once the session has ended, with the last final handed out.
  const finalsWhenStopped = rig.engine.stop().then(() => [...rig.finals]);
  // The native side transcribes the utterance that the stop ended, then ends the session.
  rig.ipc.fire("tessivo://speech-result", { sessionId: 1, resultIndex: 0, transcript: "最後の一言です", isFinal: true });
  await vi.advanceTimersByTimeAsync(100);
  expect(rig.finals).toEqual(["最後の一言です"]);
  expect(await finalsWhenStopped).toEqual(["最後の一言です"]);
  expect(rig.starts()).toBe(1);
});

it("a tuning change reaches the running session at once, and none that has ended", async () => {
  const rig = engineOnNativeRecognition(true);
  await rig.engine.start();
  await vi.advanceTimersByTimeAsync(10);
  setTuneParam("WHISPER_RMS_THRESHOLD", 0.004);
  expect(rig.ipc.calls.filter((c) => c.name === "speech_recognizer_tune").map((c) => c.args)).toEqual([
    {
      sessionId: 1,
      tuning: { WHISPER_SILENCE_MS: 700, WHISPER_RMS_THRESHOLD: 0.004, WHISPER_CONFIRM_FRAMES: 3, WHISPER_INTERIM_INTERVAL: 900 },
    },
  ]);
  rig.engine.stop();
  await vi.advanceTimersByTimeAsync(100);
  setTuneParam("WHISPER_SILENCE_MS", 900);
  expect(rig.ipc.calls.filter((c) => c.name === "speech_recognizer_tune")).toHaveLength(1);
});

it.each([
  ["the chosen microphone", { deviceId: "mic-2" }, { audio: { deviceId: { exact: "mic-2" } } }],
  ["the system default", {}, { audio: true }],
])("the native recognizer opens %s, once per recording", async (_what, chosen, constraints) => {
  localStorage.setItem("tessivo_stt_config", JSON.stringify({ engine: "webspeech", ...chosen }));
  const rig = engineOnNativeRecognition(true);
  await rig.engine.start();
  await vi.advanceTimersByTimeAsync(10);
  expect(rig.audio.constraints).toEqual([constraints]);
});
