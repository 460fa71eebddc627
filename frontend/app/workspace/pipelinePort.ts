// The recording pipeline as the frame uses it. Until the live pipeline module is
// wired in, `useSpeechPipelineStandIn` keeps the log entries and records nothing.
import { useCallback, useMemo, useRef, useState } from "react";
import type { PipelineParams, RecordingState } from "../../graph/pipeline/types";
import type { LogEntry } from "../../graph/types";

export type { PipelineParams, RecordingState };

export interface PipelineResult {
  recordingState: RecordingState;
  errorMsg: string | null;
  entries: LogEntry[];
  setEntries: (entries: LogEntry[]) => void;
  interimText: string;
  activeId: string | null;
  setActiveId: (id: string | null) => void;
  isAnalyzing: boolean;
  aiErrorMsg?: string | null;
  /** Lines analysed so far while a text import runs. */
  importProgress?: { done: number; total: number } | null;
  audioLevelRef: React.RefObject<number>;
  handleStart: () => void;
  /** `summary` when the stop came from a board view or the mini view. */
  handleStop: (options?: { summary?: boolean }) => void;
  handleReset: () => void;
  clearSession: () => void;
  replayTimedSegments: (segments: unknown, options?: Record<string, unknown>) => unknown;
}

/** Log entries only; recording controls do nothing. */
export function useSpeechPipelineStandIn(_params: PipelineParams): PipelineResult {
  const [entries, setEntriesState] = useState<LogEntry[]>([]);
  const [activeId, setActiveId] = useState<string | null>(null);
  const audioLevelRef = useRef(0);
  const setEntries = useCallback((e: LogEntry[]) => setEntriesState(e), []);
  const noop = useCallback(() => {}, []);
  return useMemo(
    () => ({
      recordingState: "idle" as const,
      errorMsg: null,
      entries,
      setEntries,
      interimText: "",
      activeId,
      setActiveId,
      isAnalyzing: false,
      audioLevelRef,
      handleStart: noop,
      handleStop: noop,
      handleReset: noop,
      clearSession: noop,
      replayTimedSegments: () => Promise.resolve(),
    }),
    [entries, setEntries, activeId, noop],
  );
}
