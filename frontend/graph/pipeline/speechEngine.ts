// The speech engine the pipeline drives. The engines live in the speech module;
// until it is present the pipeline runs without one and reports that it cannot start.
import { useRef } from "react";
import { NO_ENGINE_TEXT } from "./speechPipeline";
import type { FinalUtterance, InterimUtterance, SpeechEngineControls } from "./types";

export interface SpeechEngineCallbacks {
  onResult: (u: FinalUtterance) => void;
  onInterim: (u: InterimUtterance) => void;
  onError: (text: string) => void;
  isTranscriptMode: () => boolean;
}

export interface SpeechEngineHandle extends SpeechEngineControls {
  runtimeEngine: string;
  audioLevelRef: { current: number };
}

type EngineHook = (callbacks: SpeechEngineCallbacks) => SpeechEngineHandle;
type SttEngineHook = (
  onResult: SpeechEngineCallbacks["onResult"],
  onInterim: SpeechEngineCallbacks["onInterim"],
  onError: SpeechEngineCallbacks["onError"],
  isTranscriptMode: SpeechEngineCallbacks["isTranscriptMode"],
) => SpeechEngineHandle;

const found = import.meta.glob<Record<string, unknown>>(["/speech/**/useSttEngine.ts", "/speech/**/useSttEngine.tsx"], {
  eager: true,
});

function useNoEngine(): SpeechEngineHandle {
  const level = useRef(0);
  return {
    start: () => Promise.reject(new Error(NO_ENGINE_TEXT)),
    stop: () => {},
    bumpAndResetBuffer: () => {},
    runtimeEngine: "webspeech",
    audioLevelRef: level,
  };
}

export const useSpeechEngine: EngineHook = (() => {
  for (const mod of Object.values(found)) {
    if (typeof mod.useSttEngine !== "function") continue;
    const useSttEngine = mod.useSttEngine as SttEngineHook;
    return (c: SpeechEngineCallbacks) => useSttEngine(c.onResult, c.onInterim, c.onError, c.isTranscriptMode);
  }
  return useNoEngine;
})();
