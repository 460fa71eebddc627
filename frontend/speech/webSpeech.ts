// The web view's speech recognition in continuous Japanese mode: stuttered endings trimmed,
// final pieces glued into one final text after a short pause (./recognizedPieces).
import { errorNameOrText } from "../platform/audioInput";
import type { NativeErrorKind } from "../platform/ipc";
import { ensureSpeechRecognition, usesWhisperModel } from "../platform/speechRecognition";
import { getTuneParams, subscribeTuneParams } from "../settings/tuneParams";
import type { AudioPlatform } from "../platform/audioCapture";
import { MIC_DENIED_TEXT, MIC_MISSING_TEXT, micFailureText } from "./micErrors";
import { SPEECH_MODEL_MISSING_TEXT } from "./speechModel";
import type { SttConfig } from "./sttConfig";
import { createRecognizedPieces, type RecognizedPieces } from "./recognizedPieces";
import type { SttCallbacks } from "./types";
import type { UtteranceCell } from "./utteranceIds";
import { createWaiters } from "./waiters";

export { MIC_DENIED_TEXT, MIC_MISSING_TEXT };
export const NO_RECOGNITION_TEXT = "このブラウザは音声認識をサポートしていません";
export const MIC_FAILED_TEXT = "マイクの初期化に失敗しました: ";
export const RECOGNITION_START_FAILED = "音声認識の開始に失敗しました: ";
export const RECOGNITION_DENIED_TEXT = "マイクへのアクセスが拒否されました";
export const RECOGNITION_ERROR_TEXT = "音声認識エラー: ";

// Errors that the next start would only repeat: recognition is not restarted after them.
const LASTING_ERRORS = new Set(["not-allowed", "service-not-allowed", "language-not-supported", "audio-capture"]);

/** The parts of the browser's SpeechRecognition the engine uses. */
export interface RecognitionLike {
  lang: string;
  continuous: boolean;
  interimResults: boolean;
  maxAlternatives: number;
  /** Only on recognizers that run a whisper model of their own (the native one). */
  whisperModel?: string;
  whisperTuning?: Record<string, number> | null;
  whisperDevice?: string;
  whisperLevel?: { current: number } | null;
  onresult: ((event: RecognitionResultEventLike) => void) | null;
  /** `kind` is the native recognizer's kind of failure, when it has one. */
  onerror: ((event: { error: string; message?: string; kind?: NativeErrorKind }) => void) | null;
  onend: (() => void) | null;
  start(): void;
  stop(): void;
}

export interface RecognitionResultEventLike {
  resultIndex: number;
  results: ArrayLike<ArrayLike<{ transcript: string }> & { isFinal: boolean }>;
}

export type RecognitionConstructor = new () => RecognitionLike;

export interface WebSpeechHost {
  callbacks(): SttCallbacks;
  utterance: UtteranceCell;
  audio: AudioPlatform;
  /** The input level cell; only recognizers that capture the audio themselves fill it. */
  level?: { current: number };
  /** The page's recognition class, or null when it has none. */
  recognition(): RecognitionConstructor | null;
}

export interface WebSpeech {
  start(config?: SttConfig): Promise<void>;
  /** Answered once the stopped recognizer has handed out its last final (its end). */
  stop(): Promise<void>;
  /** Forgets and stops the running recognition without handing anything out. */
  halt(): void;
}

/** The page's SpeechRecognition (installing the native one when the web view has none). */
export function pageRecognition(): RecognitionConstructor | null {
  if (typeof window === "undefined") return null;
  ensureSpeechRecognition();
  const w = window as unknown as Record<string, unknown>;
  const ctor = w.SpeechRecognition ?? w.webkitSpeechRecognition;
  return typeof ctor === "function" ? (ctor as RecognitionConstructor) : null;
}

/** The capture tuning a whisper-backed recognizer listens with. */
function whisperTuning(): Record<string, number> {
  const p = getTuneParams();
  return {
    WHISPER_SILENCE_MS: p.WHISPER_SILENCE_MS,
    WHISPER_RMS_THRESHOLD: p.WHISPER_RMS_THRESHOLD,
    WHISPER_CONFIRM_FRAMES: p.WHISPER_CONFIRM_FRAMES,
    WHISPER_INTERIM_INTERVAL: p.WHISPER_INTERIM_INTERVAL,
  };
}

/** The text of a recognition error; a cause the recognizer gives stands in for its code. */
function recognitionErrorText(code: string, message: string | undefined, kind: NativeErrorKind | undefined): string {
  if (code === "not-allowed") return RECOGNITION_DENIED_TEXT;
  if (code === "audio-capture") return MIC_MISSING_TEXT;
  if (code === "service-not-allowed" && kind === "model-not-found") return SPEECH_MODEL_MISSING_TEXT;
  const cause = typeof message === "string" ? message.trim() : "";
  return RECOGNITION_ERROR_TEXT + (cause || code);
}

/** A continuous Japanese recognizer with interim results; a whisper-backed one gets its model, tuning and level cell. */
function newRecognizer(Recognition: RecognitionConstructor, config: SttConfig | undefined, level: { current: number } | undefined): RecognitionLike {
  const rec = new Recognition();
  rec.lang = "ja-JP";
  rec.continuous = true;
  rec.interimResults = true;
  rec.maxAlternatives = 1;
  if ("whisperModel" in rec) {
    rec.whisperModel = config?.model ?? "";
    rec.whisperTuning = whisperTuning();
    rec.whisperDevice = config?.deviceId ?? "";
    rec.whisperLevel = level ?? null;
  }
  return rec;
}

/** A stopped recognizer's late results, handed out at once: its final stands for the interim
 *  piece the stop kept back. */
function handOutLate(pieces: RecognizedPieces, event: RecognitionResultEventLike): void {
  const results = Array.from(event.results).slice(Math.max(0, event.resultIndex));
  if (results.some((r) => r?.isFinal)) pieces.dropInterimPiece();
  pieces.onResults(event);
  pieces.flush();
}

/** A stopped recognizer ended: its last interim piece goes out if no final stood for it. */
function closeLate(pieces: RecognizedPieces): void {
  pieces.endRun();
  pieces.flush();
}

/** Opens the microphone once, only for the permission; false (reported) when it fails. A
 *  recognizer that captures the microphone itself (the native one) reports a refusal on its own,
 *  so it is not opened twice. The browser's own recognition cannot be given a device. */
async function microphoneAllowed(host: WebSpeechHost): Promise<boolean> {
  const getUserMedia = host.audio.getUserMedia;
  if (!getUserMedia) return true;
  try {
    const probe = await getUserMedia({ audio: true });
    for (const track of probe.getTracks()) track.stop();
    return true;
  } catch (e) {
    host.callbacks().onError(micFailureText(e) ?? MIC_FAILED_TEXT + errorNameOrText(e));
    return false;
  }
}

function stopQuietly(rec: RecognitionLike | null): void {
  try {
    rec?.stop();
  } catch {
    // It had ended already.
  }
}

/** The Shift+D panel's thresholds reach the running recognizer at once. */
function followTuning(running: () => RecognitionLike | null) {
  subscribeTuneParams(() => {
    const recognizer = running();
    if (recognizer && "whisperModel" in recognizer) recognizer.whisperTuning = whisperTuning();
  });
}

export function createWebSpeech(host: WebSpeechHost): WebSpeech {
  let recognizer: RecognitionLike | null = null;
  // A stopped recognizer still hands out what it heard before the stop (the native one
  // transcribes the last utterance after it); it is not restarted, and its end closes it.
  let draining: RecognitionLike | null = null;
  /** Stops waiting for the draining recognizer's end. */
  const drain = createWaiters();
  const cb = () => host.callbacks();
  const pieces = createRecognizedPieces(cb, host.utterance);
  followTuning(() => recognizer);

  const forgetRecognizer = () => {
    const old = recognizer;
    recognizer = null;
    stopQuietly(old);
  };

  const start = async (config?: SttConfig) => {
    // A replaced recognizer is stopped, so it cannot hand out a second copy of a final.
    forgetRecognizer();
    const Recognition = host.recognition();
    if (!Recognition) {
      cb().onError(NO_RECOGNITION_TEXT);
      return;
    }
    if (!usesWhisperModel(Recognition) && !(await microphoneAllowed(host))) return;
    forgetRecognizer();
    pieces.clear();
    host.utterance.clear();

    const rec = newRecognizer(Recognition, config, host.level);
    let restart = true;
    rec.onresult = (event) => {
      if (rec === recognizer) pieces.onResults(event);
      else if (rec === draining) handOutLate(pieces, event);
    };
    rec.onerror = (event) => {
      if (rec !== recognizer) return;
      const code = event?.error;
      if (code === "no-speech") return;
      if (LASTING_ERRORS.has(code)) restart = false;
      cb().onError(recognitionErrorText(code, event?.message, event?.kind));
    };
    rec.onend = () => {
      if (rec === draining) {
        draining = null;
        closeLate(pieces);
        return drain.release();
      }
      if (rec !== recognizer) return;
      pieces.endRun();
      if (!restart) {
        recognizer = null;
        return;
      }
      try {
        rec.start();
      } catch {
        // It stays ended; the next start makes a new one.
      }
    };
    recognizer = rec;
    try {
      rec.start();
    } catch (e) {
      recognizer = null;
      cb().onError(RECOGNITION_START_FAILED + String(e));
    }
  };

  const stop = (): Promise<void> => {
    // With a recognizer running, the last interim piece waits for its own final, or its end.
    if (!recognizer) pieces.takeInterimPiece();
    pieces.flush();
    // A recognizer stopped before and not ended yet is no longer waited for.
    if (draining) drain.release();
    draining = recognizer;
    const drained = draining ? drain.wait() : Promise.resolve();
    forgetRecognizer();
    return drained;
  };

  const halt = () => {
    draining = null;
    forgetRecognizer();
    pieces.clear();
    drain.release();
  };

  return { start, stop, halt };
}
