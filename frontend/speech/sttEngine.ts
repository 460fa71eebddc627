// One speech engine for the page: the configured engine is chosen at every start, with the
// local whisper model falling back to web speech when its model file is missing. Where web
// speech itself runs on the whisper model (the shell's own recognizer), a missing model leaves
// nothing to fall back to: recording does not start and the user is told to download it.
import { invoke } from "../platform/ipc";
import { usesWhisperModel } from "../platform/speechRecognition";
import { browserAudio, type AudioPlatform } from "../platform/audioCapture";
import { SPEECH_MODEL_DAMAGED_TEXT, SPEECH_MODEL_MISSING_TEXT } from "./speechModel";
import { loadSttConfig, type SttEngineName } from "./sttConfig";
import type { WhisperModelStatus } from "../settings/whisperStatus";
import type { LevelCell, SttCallbacks } from "./types";
import { createUtteranceCell } from "./utteranceIds";
import { createWebSpeech, pageRecognition, type RecognitionConstructor } from "./webSpeech";
import { createWhisperLocal } from "./whisperLocal";

export const WHISPER_MODEL_MISSING_TEXT =
  "Whisper モデルが見つかりません。設定 → STT タブからダウンロードしてください。今回は音声認識（Web Speech）で代替します。";
export const WHISPER_MODEL_DAMAGED_TEXT =
  "Whisper モデルのファイルが壊れています。設定 → STT タブからもう一度ダウンロードしてください。今回は音声認識（Web Speech）で代替します。";

export interface SttEngineDeps {
  callbacks(): SttCallbacks;
  audio?: AudioPlatform;
  recognition?: () => RecognitionConstructor | null;
}

export interface SttEngine {
  start(): Promise<void>;
  /** Answered once the engine has handed out its last final. */
  stop(): Promise<void>;
  bumpAndResetBuffer(): void;
  readonly audioLevelRef: LevelCell;
  getRuntimeEngine(): SttEngineName;
  subscribe(listener: () => void): () => void;
}

export function createSttEngine(deps: SttEngineDeps): SttEngine {
  const audio = deps.audio ?? browserAudio();
  const utterance = createUtteranceCell();
  const audioLevelRef: LevelCell = { current: 0 };
  const listeners = new Set<() => void>();
  const recognition = deps.recognition ?? pageRecognition;
  const whisper = createWhisperLocal({ callbacks: deps.callbacks, utterance, audio, level: audioLevelRef });
  const webSpeech = createWebSpeech({ callbacks: deps.callbacks, utterance, audio, recognition, level: audioLevelRef });
  let runtimeEngine: SttEngineName = loadSttConfig().engine;

  const setRuntimeEngine = (engine: SttEngineName) => {
    if (engine === runtimeEngine) return;
    runtimeEngine = engine;
    for (const listener of [...listeners]) listener();
  };

  /** The engine to run, or null when none can run without the missing model. */
  const chooseEngine = async (): Promise<SttEngineName | null> => {
    const config = loadSttConfig();
    const webSpeechNeedsModel = usesWhisperModel(recognition());
    if (config.engine !== "whisper-local" && !webSpeechNeedsModel) return "webspeech";
    let status: WhisperModelStatus;
    try {
      status = await invoke<WhisperModelStatus>("get_whisper_model_status", { model: config.model });
    } catch {
      // Without an answer web speech runs, silently.
      return "webspeech";
    }
    if (status?.exists === true && status?.loadable === true) return config.engine;
    // A file that is there but does not load is damaged, not missing.
    const damaged = status?.exists === true;
    if (webSpeechNeedsModel) {
      deps.callbacks().onError(damaged ? SPEECH_MODEL_DAMAGED_TEXT : SPEECH_MODEL_MISSING_TEXT);
      return null;
    }
    deps.callbacks().onError(damaged ? WHISPER_MODEL_DAMAGED_TEXT : WHISPER_MODEL_MISSING_TEXT);
    return "webspeech";
  };

  return {
    async start() {
      const engine = await chooseEngine();
      if (engine === null) {
        whisper.halt();
        webSpeech.halt();
        return;
      }
      setRuntimeEngine(engine);
      if (engine === "whisper-local") {
        webSpeech.halt();
        await whisper.start(loadSttConfig());
      } else {
        whisper.halt();
        await webSpeech.start(loadSttConfig());
      }
    },
    stop() {
      return runtimeEngine === "whisper-local" ? whisper.stop() : webSpeech.stop();
    },
    bumpAndResetBuffer() {
      if (runtimeEngine === "whisper-local") whisper.bumpAndResetBuffer();
    },
    audioLevelRef,
    getRuntimeEngine: () => runtimeEngine,
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
  };
}
