// The speech engine as the pipeline's hook: one engine per hook (the pipeline makes one for the
// page), always calling the latest callbacks.
import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { createSttEngine } from "./sttEngine";
import type { SttEngineName } from "./sttConfig";
import type { FinalRecord, InterimRecord, LevelCell, SttCallbacks } from "./types";

export interface SttEngineHandle {
  start: () => Promise<void>;
  /** Answered once the engine has handed out its last final. */
  stop: () => Promise<void>;
  runtimeEngine: SttEngineName;
  audioLevelRef: LevelCell;
  bumpAndResetBuffer: () => void;
}

export function useSttEngine(
  onResult: (record: FinalRecord) => void,
  onInterim: (record: InterimRecord) => void,
  onError: (text: string) => void,
  isTranscriptMode: () => boolean,
): SttEngineHandle {
  const latest = useRef<SttCallbacks>({ onResult, onInterim, onError, isTranscriptMode });
  latest.current = { onResult, onInterim, onError, isTranscriptMode };
  const [engine] = useState(() => createSttEngine({ callbacks: () => latest.current }));
  // Capture ends with the view that owns it.
  useEffect(
    () => () => {
      void engine.stop();
    },
    [engine],
  );
  const runtimeEngine = useSyncExternalStore(engine.subscribe, engine.getRuntimeEngine, engine.getRuntimeEngine);
  return useMemo(
    () => ({
      start: () => engine.start(),
      stop: () => engine.stop(),
      runtimeEngine,
      audioLevelRef: engine.audioLevelRef,
      bumpAndResetBuffer: () => engine.bumpAndResetBuffer(),
    }),
    [engine, runtimeEngine],
  );
}
