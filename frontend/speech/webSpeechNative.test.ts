import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { createNativeSpeechRecognition, type RecognitionAudio } from "../platform/speechRecognition";
import { installFakeIpc } from "../platform/testing";
import { resetSettingsForTesting } from "../settings/settingsStore";
import { createSttEngine } from "./sttEngine";
import { installFakeAudio } from "./testing/fakeAudio";
import type { RecognitionConstructor } from "./webSpeech";

beforeEach(() => {
  vi.useFakeTimers();
  resetSettingsForTesting();
});
afterEach(() => vi.useRealTimers());

function engineOnNativeRecognition(modelInstalled: boolean) {
  const ipc = installFakeIpc();
  const audio = installFakeAudio();
  let starts = 0;
  ipc.on("speech_recognizer_start", () => {
    starts++;
    return modelInstalled ? { sessionId: starts } : Promise.reject("service-not-allowed");
  });
  ipc.on("speech_recognizer_feed", () => null);
  ipc.on("speech_recognizer_stop", (args) => {
    setTimeout(() => ipc.fire("tessivo://speech-end", { sessionId: args.sessionId }), 5);
    return null;
  });
  ipc.on("speech_recognizer_abort", () => null);
  const Recognition = createNativeSpeechRecognition(audio.platform as unknown as RecognitionAudio);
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
  return { ipc, engine, finals, errors, starts: () => starts };
}

it("web speech on the native recognizer without a model reports service-not-allowed once and does not spin", async () => {
  const rig = engineOnNativeRecognition(false);
  await rig.engine.start();
  await vi.advanceTimersByTimeAsync(2000);
  expect(rig.errors).toEqual(["音声認識エラー: service-not-allowed"]);
  expect(rig.starts()).toBe(1);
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
