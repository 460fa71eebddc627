// The local whisper engine: 16 kHz capture, loudness-based speech detection, interim calls
// while speech goes on and a final after a short silence, all through the native
// transcription command.
import { ruleTrigger } from "../text/triggers";
import { errorNameOrText } from "../platform/audioInput";
import { errorKind, errorText, invokeWithKind, NativeError } from "../platform/ipc";
import { getTuneParams } from "../settings/tuneParams";
import { openCapture, type AudioFrame, type AudioPlatform, type Capture } from "../platform/audioCapture";
import { CaptureBuffer, SAMPLE_RATE, type CapturedFrame } from "./captureBuffer";
import { isHallucination } from "./hallucination";
import { cutFrame, inConfirmedRun, quietCut, speechEnded, type CutRules, type CutState } from "./loudnessCutter";
import { micFailureText } from "./micErrors";
import { loadSttConfig, type SttConfig } from "./sttConfig";
import type { LevelCell, SttCallbacks, WhisperSegment } from "./types";
import type { UtteranceCell } from "./utteranceIds";
import { createWaiters } from "./waiters";

export const SILENCE_CHECK_MS = 300;
/** No call is made for less than 1 s of audio. */
export const MIN_WINDOW_SAMPLES = SAMPLE_RATE;

export const WHISPER_START_FAILED = "Whisper録音の開始に失敗しました: ";
export const WHISPER_EMPTY_TEXT = "Whisperの文字起こし結果が空でした";
export const WHISPER_CALL_FAILED = "Whisper transcription failed: ";

/** The cut's rules as the tuning values stand now. */
function cutRules(): CutRules {
  const t = getTuneParams();
  return { threshold: t.WHISPER_RMS_THRESHOLD, confirmFrames: t.WHISPER_CONFIRM_FRAMES, silenceMs: t.WHISPER_SILENCE_MS };
}

export interface WhisperLocalHost {
  callbacks(): SttCallbacks;
  utterance: UtteranceCell;
  audio: AudioPlatform;
  level: LevelCell;
}

export interface WhisperLocal {
  start(config: SttConfig): Promise<void>;
  /** Answered once the last final is handed out. */
  stop(): Promise<void>;
  /** Tears the capture down without a last final (another engine takes over). */
  halt(): void;
  bumpAndResetBuffer(): void;
  /** True while the audio graph is up. */
  running(): boolean;
}

// eslint-disable-next-line max-lines-per-function -- one closure owns the capture buffer, the voice detector and the in-flight transcription
export function createWhisperLocal(host: WhisperLocalHost): WhisperLocal {
  const buffer = new CaptureBuffer();
  let cut: CutState = quietCut;
  let lastInterimText = "";
  let transcribing = false;
  let pendingFinal = false;
  let capture: Capture | null = null;
  let interimTimer: ReturnType<typeof setInterval> | null = null;
  let silenceTimer: ReturnType<typeof setInterval> | null = null;
  // Bumped by every start: a call that returns into a newer capture leaves its state alone.
  let session = 0;
  // Bumped whenever the utterance being captured changes, so a late interim is not shown for
  // an utterance that was committed meanwhile.
  let generation = 0;
  let startToken = 0;

  const cb = () => host.callbacks();

  const detect = (frame: CapturedFrame) => {
    const rules = cutRules();
    cut = cutFrame(cut, frame.level, frame.at, rules);
    if (inConfirmedRun(cut, rules)) host.utterance.current();
  };

  const resetDetection = () => {
    lastInterimText = "";
    cut = quietCut;
    pendingFinal = false;
    host.utterance.clear();
    generation += 1;
  };

  const resetCapture = () => {
    buffer.clear();
    resetDetection();
  };

  // After a final: only the transcribed audio is done; frames that arrived while it ran start
  // the next utterance, with their loudness looked at again.
  const finishUtterance = (windowEnd: number) => {
    buffer.consumeUpTo(windowEnd);
    resetDetection();
    for (const frame of buffer.frameList) detect(frame);
  };

  const onFrame = ({ samples, level }: AudioFrame) => {
    host.level.current = level;
    const frame = { samples, level, at: Date.now() };
    buffer.push(frame);
    detect(frame);
  };

  const transcribeBuffered = async (final: boolean): Promise<void> => {
    if (transcribing) {
      if (final) pendingFinal = true;
      return;
    }
    const window = buffer.window();
    if (window.samples.length < MIN_WINDOW_SAMPLES) return;
    transcribing = true;
    if (final) pendingFinal = false;
    const id = host.utterance.current();
    const model = loadSttConfig().model;
    const callSession = session;
    const callGeneration = generation;
    try {
      const segments = await invokeWithKind<WhisperSegment[]>("transcribe_whisper_audio", {
        // The bridge sends a Float32Array as its bytes: 4 bytes a sample, no list of numbers.
        samples: window.samples,
        model,
      });
      const text = (Array.isArray(segments) ? segments : [])
        .map((s) => (typeof s?.text === "string" ? s.text : ""))
        .join("")
        .trim();
      if (!text) {
        if (final) cb().onError(WHISPER_EMPTY_TEXT);
      } else if (!isHallucination(text)) {
        if (final) {
          if (callSession === session) lastInterimText = text;
          cb().onResult({ id, text, trigger: ruleTrigger(text), isFinal: true });
        } else if (callSession === session && callGeneration === generation && text !== lastInterimText) {
          lastInterimText = text;
          cb().onInterim({ id, text });
        }
      }
    } catch (e) {
      // A run that heard nothing is an empty reply, not a failure.
      if (errorKind(e) === "empty-transcription") {
        if (final) cb().onError(WHISPER_EMPTY_TEXT);
      } else cb().onError(e instanceof NativeError ? e.message : WHISPER_CALL_FAILED + errorText(e));
    } finally {
      transcribing = false;
      if (callSession !== session || !final) {
        if (pendingFinal) {
          pendingFinal = false;
          void transcribeBuffered(true);
        }
      } else {
        // A final asked for while this one ran (a stop) covers what was captured meanwhile.
        const owed = pendingFinal;
        finishUtterance(window.end);
        if (owed && cut.speechActive) void transcribeBuffered(true);
      }
      if (!transcribing) settle();
    }
  };

  /** Stops that wait for the last final: answered once no transcription runs. */
  const drain = createWaiters();
  const settle = () => drain.release();
  const drained = () => (transcribing ? drain.wait() : Promise.resolve());

  const clearTimers = () => {
    if (interimTimer !== null) clearInterval(interimTimer);
    if (silenceTimer !== null) clearInterval(silenceTimer);
    interimTimer = null;
    silenceTimer = null;
  };

  const teardown = () => {
    clearTimers();
    capture?.close();
    capture = null;
  };

  const start = async (config: SttConfig) => {
    teardown();
    const token = ++startToken;
    try {
      if (!host.audio.getUserMedia) throw new Error("navigator.mediaDevices is not available");
      const opened = await openCapture(host.audio, {
        constraints: { audio: config.deviceId ? { deviceId: { exact: config.deviceId } } : true },
        abandoned: () => token !== startToken,
        onFrame,
      });
      if (!opened) return;
      // No frame comes before this runs: frames are tasks, this is the promise's continuation.
      capture = opened;
      session += 1;
      resetCapture();
    } catch (e) {
      if (token === startToken) cb().onError(micFailureText(e) ?? WHISPER_START_FAILED + errorNameOrText(e));
      return;
    }
    interimTimer = setInterval(() => {
      if (cut.speechActive) void transcribeBuffered(false);
    }, getTuneParams().WHISPER_INTERIM_INTERVAL);
    silenceTimer = setInterval(() => {
      if (transcribing || lastInterimText.trim() === "") return;
      if (speechEnded(cut, Date.now(), cutRules())) {
        pendingFinal = true;
        void transcribeBuffered(true);
      }
    }, SILENCE_CHECK_MS);
  };

  /** Answered once the last final is handed out. */
  const stop = (): Promise<void> => {
    // The words since the last whole frame go into the last transcription too.
    capture?.drain();
    startToken += 1;
    teardown();
    if (buffer.window().samples.length > 0 && cut.speechActive) {
      pendingFinal = true;
      void transcribeBuffered(true);
    } else {
      resetCapture();
    }
    return drained();
  };

  const halt = () => {
    startToken += 1;
    teardown();
    session += 1;
    resetCapture();
    settle();
  };

  const bumpAndResetBuffer = () => {
    if (!capture) return;
    host.utterance.clear();
    lastInterimText = "";
    buffer.commitAll();
    generation += 1;
  };

  return { start, stop, halt, bumpAndResetBuffer, running: () => capture !== null };
}
