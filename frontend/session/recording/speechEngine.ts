// The speech engine the pipeline drives, with the pipeline's callbacks as one record.
import { useSttEngine } from "../../speech/useSttEngine";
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

export function useSpeechEngine(c: SpeechEngineCallbacks): SpeechEngineHandle {
  return useSttEngine(c.onResult, c.onInterim, c.onError, c.isTranscriptMode);
}
