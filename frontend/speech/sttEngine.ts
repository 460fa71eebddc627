// One speech engine for the page: the configured engine is chosen at every start, with the
// local whisper model falling back to web speech when its model file is missing.
import { invoke } from "../platform/ipc";
import { browserAudio, type AudioPlatform } from "./audioPlatform";
import { loadSttConfig, type SttEngineName } from "./sttConfig";
import type { LevelCell, SttCallbacks, WhisperModelStatus } from "./types";
import { createUtteranceCell } from "./utteranceIds";
import { createWebSpeech, pageRecognition, type RecognitionConstructor } from "./webSpeech";
import { createWhisperLocal } from "./whisperLocal";

export const WHISPER_MODEL_MISSING_TEXT =
  "Whisper モデルが見つかりません。設定 → STT タブからダウンロードしてください。今回は音声認識（Web Speech）で代替します。";

export interface SttEngineDeps {
  callbacks(): SttCallbacks;
  audio?: AudioPlatform;
  recognition?: () => RecognitionConstructor | null;
}

export interface SttEngine {
  start(): Promise<void>;
  stop(): void;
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
  const whisper = createWhisperLocal({ callbacks: deps.callbacks, utterance, audio, level: audioLevelRef });
  const webSpeech = createWebSpeech({
    callbacks: deps.callbacks,
    utterance,
    audio,
    recognition: deps.recognition ?? pageRecognition,
  });
  let runtimeEngine: SttEngineName = loadSttConfig().engine;

  const setRuntimeEngine = (engine: SttEngineName) => {
    if (engine === runtimeEngine) return;
    runtimeEngine = engine;
    for (const listener of [...listeners]) listener();
  };

  const chooseEngine = async (): Promise<SttEngineName> => {
    const config = loadSttConfig();
    if (config.engine !== "whisper-local") return "webspeech";
    try {
      const status = await invoke<WhisperModelStatus>("get_whisper_model_status", { model: config.model });
      if (status?.exists === true && status?.loadable === true) return "whisper-local";
      deps.callbacks().onError(WHISPER_MODEL_MISSING_TEXT);
    } catch {
      // Without an answer web speech runs, silently.
    }
    return "webspeech";
  };

  return {
    async start() {
      const engine = await chooseEngine();
      setRuntimeEngine(engine);
      if (engine === "whisper-local") {
        webSpeech.halt();
        await whisper.start(loadSttConfig());
      } else {
        whisper.halt();
        await webSpeech.start();
      }
    },
    stop() {
      if (runtimeEngine === "whisper-local") whisper.stop();
      else webSpeech.stop();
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
