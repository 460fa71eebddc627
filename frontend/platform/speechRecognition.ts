// A SpeechRecognition with the browser's interface for web views that have none (WebKitGTK),
// backed by the native recognizer: the page captures the microphone at 16 kHz and streams the
// frames to it; interim and final results come back as events.
import { browserAudio, openCapture, type AudioPlatform, type Capture } from "./audioCapture";
import { micFailure } from "./audioInput";
import { errorKind, errorText, hasNativeBridge, invoke, invokeWithKind, listen, type NativeErrorKind, type UnlistenFn } from "./ipc";
import { Alternative, RecognitionResult, RecognitionResultList } from "./recognitionResults";

export const SPEECH_RESULT_EVENT = "tessivo://speech-result";
export const SPEECH_ERROR_EVENT = "tessivo://speech-error";
export const SPEECH_END_EVENT = "tessivo://speech-end";

/** The error codes of the browser's interface; any other failure to start reads as the service's. */
const STANDARD_ERRORS = new Set([
  "no-speech",
  "aborted",
  "audio-capture",
  "network",
  "not-allowed",
  "service-not-allowed",
  "language-not-supported",
  "bad-grammar",
]);

interface SpeechResultPayload {
  sessionId: number;
  resultIndex: number;
  transcript: string;
  isFinal: boolean;
}

interface SpeechErrorPayload {
  sessionId: number;
  error: string;
}

interface SessionPayload {
  sessionId: number;
}

type Handler = ((this: NativeSpeechRecognitionBase, event: Event) => unknown) | null;

interface Run {
  sessionId: number | null;
  early: (() => void)[];
  results: RecognitionResult[];
  unlisten: UnlistenFn[];
  capture: Capture | null;
  requested: "stop" | "abort" | null;
  finished: boolean;
}

export interface NativeSpeechRecognitionBase extends EventTarget {
  lang: string;
  continuous: boolean;
  interimResults: boolean;
  maxAlternatives: number;
  /** The whisper model to recognise with ("small" when empty). */
  whisperModel: string;
  /** Capture tuning (its WHISPER_* values): passed at start, and to the running session when
   *  set while it runs. */
  whisperTuning: Record<string, number> | null;
  /** The microphone to capture from; empty for the system default. */
  whisperDevice: string;
  /** Receives the root-mean-square level of every captured frame (for a level meter). */
  whisperLevel: { current: number } | null;
  onstart: Handler;
  onresult: Handler;
  onerror: Handler;
  onend: Handler;
  start(): void;
  stop(): void;
  abort(): void;
}

/** A native error text: a standard code, optionally followed by ": " and the cause. A text with
 *  no standard code gets `unknown` (a failed start can't go on; a failed transcription mid-run is
 *  retried, so it keeps its own text as a code no lasting set holds). */
function nativeFailure(text: string, unknown: string = "service-not-allowed"): { code: string; message: string } {
  const at = text.indexOf(": ");
  const code = at < 0 ? text : text.slice(0, at);
  if (!STANDARD_ERRORS.has(code)) return { code: unknown, message: text };
  return { code, message: at < 0 ? "" : text.slice(at + 2) };
}

function documentLanguage(): string {
  if (typeof document !== "undefined" && document.documentElement?.lang) return document.documentElement.lang;
  if (typeof navigator !== "undefined" && navigator.language) return navigator.language;
  return "ja-JP";
}

/** A SpeechRecognition class on the native recognizer, capturing through `audio`. */
// eslint-disable-next-line max-lines-per-function -- one class: the browser's SpeechRecognition interface over one native session at a time
export function createNativeSpeechRecognition(audio: AudioPlatform = browserAudio()) {
  return class NativeSpeechRecognition extends EventTarget implements NativeSpeechRecognitionBase {
    /** Recognition here needs a downloaded whisper model. */
    static readonly usesWhisperModel = true;
    lang = "";
    continuous = false;
    interimResults = false;
    maxAlternatives = 1;
    whisperModel = "";
    whisperDevice = "";
    private tuning: Record<string, number> | null = null;
    get whisperTuning(): Record<string, number> | null {
      return this.tuning;
    }
    set whisperTuning(tuning: Record<string, number> | null) {
      this.tuning = tuning;
      const run = this.run;
      // A running session takes the new thresholds between two frames.
      if (tuning && run && run.sessionId !== null && !run.finished && !run.requested) {
        invoke("speech_recognizer_tune", { sessionId: run.sessionId, tuning }).catch(() => undefined);
      }
    }
    whisperLevel: { current: number } | null = null;
    // Accessors, not own fields: the handlers are called here, never also by dispatchEvent.
    private handlers: Record<string, Handler> = {};
    get onstart(): Handler {
      return this.handlers.start ?? null;
    }
    set onstart(h: Handler) {
      this.handlers.start = h;
    }
    get onresult(): Handler {
      return this.handlers.result ?? null;
    }
    set onresult(h: Handler) {
      this.handlers.result = h;
    }
    get onerror(): Handler {
      return this.handlers.error ?? null;
    }
    set onerror(h: Handler) {
      this.handlers.error = h;
    }
    get onend(): Handler {
      return this.handlers.end ?? null;
    }
    set onend(h: Handler) {
      this.handlers.end = h;
    }
    private run: Run | null = null;

    start(): void {
      if (this.run) throw new DOMException("recognition has already started", "InvalidStateError");
      const run: Run = {
        sessionId: null,
        early: [],
        results: [],
        unlisten: [],
        capture: null,
        requested: null,
        finished: false,
      };
      this.run = run;
      void this.begin(run);
    }

    stop(): void {
      const run = this.run;
      if (!run || run.finished) return;
      if (run.sessionId === null) {
        run.requested ??= "stop";
        return;
      }
      if (run.requested) return;
      // What was heard since the last whole frame still belongs to the speech.
      run.capture?.drain();
      run.requested = "stop";
      this.closeCapture(run);
      // The native side hands out what it still holds, then ends the session.
      invoke("speech_recognizer_stop", { sessionId: run.sessionId }).catch(() => this.finish(run));
    }

    abort(): void {
      const run = this.run;
      if (!run || run.finished) return;
      if (run.sessionId === null) {
        run.requested = "abort";
        return;
      }
      run.requested = "abort";
      this.dropSession(run);
      queueMicrotask(() => this.finish(run));
    }

    private fire(type: string, fields: Record<string, unknown> = {}): void {
      const event = new Event(type);
      for (const [key, value] of Object.entries(fields)) {
        Object.defineProperty(event, key, { value, enumerable: true });
      }
      const handler = this.handlers[type];
      try {
        handler?.call(this, event);
      } catch (e) {
        console.error(e);
      }
      this.dispatchEvent(event);
    }

    private async begin(run: Run): Promise<void> {
      // Listen first: a session's events may arrive before its start call has answered.
      const onSession = <T extends SessionPayload>(handle: (p: T) => void) => (payload: T) => {
        if (!payload || run.finished) return;
        if (run.sessionId === null) run.early.push(() => payload.sessionId === run.sessionId && handle(payload));
        else if (payload.sessionId === run.sessionId) handle(payload);
      };
      try {
        run.unlisten.push(await listen<SpeechResultPayload>(SPEECH_RESULT_EVENT, onSession((p) => this.onResult(run, p))));
        run.unlisten.push(await listen<SpeechErrorPayload>(SPEECH_ERROR_EVENT, onSession((p) => this.onNativeError(run, p))));
        run.unlisten.push(await listen<SessionPayload>(SPEECH_END_EVENT, onSession(() => this.finish(run))));
        const reply = await invokeWithKind<{ sessionId: number }>("speech_recognizer_start", {
          lang: this.lang || documentLanguage(),
          interimResults: this.interimResults,
          model: this.whisperModel,
          ...(this.whisperTuning ? { tuning: this.whisperTuning } : {}),
        });
        if (typeof reply?.sessionId !== "number") throw "service-not-allowed";
        run.sessionId = reply.sessionId;
      } catch (e) {
        const failure = nativeFailure(errorText(e));
        return this.fail(run, failure.code, failure.message, errorKind(e));
      }
      if (run.requested) {
        this.dropSession(run);
        return this.finish(run);
      }
      try {
        await this.openCapture(run);
      } catch (e) {
        this.dropSession(run);
        const name = e && typeof e === "object" && "name" in e ? String(e.name) : "";
        const kind = micFailure(e);
        // Anything but a refusal or a missing device (a busy one, say) may pass: the retried kind.
        return this.fail(run, kind === "denied" ? "not-allowed" : kind === "missing" ? "audio-capture" : "aborted", name);
      }
      if (run.requested === "abort" || run.finished) return;
      this.fire("start");
      const early = run.early;
      run.early = [];
      for (const deliver of early) deliver();
      if (run.requested === "stop") {
        run.requested = null;
        this.stop();
      }
    }

    private async openCapture(run: Run): Promise<void> {
      const capture = await openCapture(audio, {
        constraints: { audio: this.whisperDevice ? { deviceId: { exact: this.whisperDevice } } : true },
        abandoned: () => run.requested === "abort" || run.finished,
        onFrame: ({ samples, level }) => {
          if (run.finished || run.requested || run.sessionId === null) return;
          if (this.whisperLevel) this.whisperLevel.current = level;
          // The bridge sends a Float32Array as its bytes, in the order the frames come.
          invoke("speech_recognizer_feed", { sessionId: run.sessionId, samples }).catch(() => undefined);
        },
      });
      if (run.requested === "abort" || run.finished) capture?.close();
      else run.capture = capture;
    }

    private closeCapture(run: Run): void {
      run.capture?.close();
      run.capture = null;
    }

    private dropSession(run: Run): void {
      this.closeCapture(run);
      if (run.sessionId !== null) {
        invoke("speech_recognizer_abort", { sessionId: run.sessionId }).catch(() => undefined);
      }
    }

    private onResult(run: Run, p: SpeechResultPayload): void {
      if (run.requested === "abort" || typeof p.resultIndex !== "number" || p.resultIndex < 0) return;
      const result = new RecognitionResult(p.isFinal === true, new Alternative(String(p.transcript ?? ""), p.isFinal ? 0.9 : 0.5));
      run.results[p.resultIndex] = result;
      if (!result.isFinal && !this.interimResults) return;
      const results = new RecognitionResultList(Array.from(run.results, (r) => r ?? new RecognitionResult(false, new Alternative("", 0))));
      this.fire("result", { resultIndex: p.resultIndex, results });
      // A single-shot recognition ends with its first final.
      if (result.isFinal && !this.continuous && this.run === run) {
        run.requested = "abort";
        this.dropSession(run);
        this.finish(run);
      }
    }

    // Read as a start failure is: the lasting codes hold mid-run too. (A running session has its
    // model loaded, so none of the kinds the page acts on comes this way.)
    private onNativeError(run: Run, p: SpeechErrorPayload): void {
      if (run.requested === "abort") return;
      const text = typeof p.error === "string" && p.error ? p.error : "service-not-allowed";
      const failure = nativeFailure(text, text);
      this.closeCapture(run);
      this.fire("error", { error: failure.code, message: failure.message });
    }

    /** A failure of the native side also gives its kind, when it has one ("model-not-found"). */
    private fail(run: Run, code: string, message = "", kind: NativeErrorKind | null = null): void {
      if (run.finished) return;
      this.closeCapture(run);
      this.fire("error", kind ? { error: code, message, kind } : { error: code, message });
      this.finish(run);
    }

    private finish(run: Run): void {
      if (run.finished) return;
      run.finished = true;
      this.closeCapture(run);
      for (const unlisten of run.unlisten) unlisten();
      run.unlisten = [];
      if (this.run === run) this.run = null;
      this.fire("end");
    }
  };
}

/** Whether recognition with this class needs a downloaded whisper model (the native one). */
export function usesWhisperModel(recognition: unknown): boolean {
  return typeof recognition === "function" && (recognition as { usesWhisperModel?: unknown }).usesWhisperModel === true;
}

/** Supplies SpeechRecognition when the page has none and the native side can back it.
 *  True when one is available afterwards. */
export function ensureSpeechRecognition(): boolean {
  if (typeof window === "undefined") return false;
  const w = window as unknown as Record<string, unknown>;
  if (w.SpeechRecognition || w.webkitSpeechRecognition) return true;
  if (!hasNativeBridge()) return false;
  const Recognition = createNativeSpeechRecognition();
  for (const name of ["SpeechRecognition", "webkitSpeechRecognition"]) {
    Object.defineProperty(window, name, { value: Recognition, configurable: true, writable: true });
  }
  return true;
}
