// The frame's recording pipeline as a React hook: one pipeline object for the life
// of the page, fed by the speech engine, its results mirrored into renders.
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { runTextImport } from "../../../graph/textImportRun";
import { readPipelineMode } from "../../../session/recording/speechPipeline";
import { useSpeechEngine } from "../../../session/recording/speechEngine";
import type { PipelineParams, SpeechEngineControls, StopOptions } from "../../../session/recording/types";
import { perFrame } from "../../../ui/perFrame";
import { createBoardPipeline } from "./boardPipeline";

type ViewSource = Pick<ReturnType<typeof createBoardPipeline>, "subscribe" | "getView">;

/** `framed` listeners, also called at once when the recording starts, stops or waits for its last final. */
function phaseAtOnce(pipeline: ViewSource, framed: (listener: () => void) => () => void) {
  const phaseOf = () => {
    const v = pipeline.getView();
    return `${v.recordingState}|${v.finalAfterStop}`;
  };
  return (listener: () => void): (() => void) => {
    let phase = phaseOf();
    const offNow = pipeline.subscribe(() => {
      const next = phaseOf();
      if (next === phase) return;
      phase = next;
      listener();
    });
    const offFramed = framed(listener);
    return () => {
      offNow();
      offFramed();
    };
  };
}

export function useSpeechPipeline(params: PipelineParams) {
  const paramsRef = useRef(params);
  paramsRef.current = params;
  const engineRef = useRef<SpeechEngineControls | null>(null);
  const [pipeline] = useState(() =>
    createBoardPipeline({
      engine: () => engineRef.current,
      params: () => paramsRef.current,
      pipelineMode: readPipelineMode(),
    }),
  );
  const engine = useSpeechEngine({
    onResult: pipeline.handleFinal,
    onInterim: pipeline.handleInterim,
    onError: pipeline.handleEngineError,
    isTranscriptMode: pipeline.isTranscriptMode,
  });
  engineRef.current = engine;
  useEffect(() => () => pipeline.dispose(), [pipeline]);

  // Drawn once a frame: statements arriving in a burst each change the view, and drawing the
  // workspace for every one of them would hold the page for the whole burst.
  // A start or a stop is drawn at once: the views that follow the recording (the minutes'
  // formatter among them) must know of it before the first statement comes.
  const subscribe = useMemo(() => phaseAtOnce(pipeline, perFrame(pipeline.subscribe)), [pipeline]);
  const view = useSyncExternalStore(subscribe, pipeline.getView, pipeline.getView);
  // The view as it stands, for what must not wait for the next frame (saving, the test hook).
  const live = useMemo(() => ({ entries: () => pipeline.getView().entries, subscribe: pipeline.subscribe, view: pipeline.getView }), [pipeline]);

  const handleStart = useCallback(() => void pipeline.handleStart(), [pipeline]);
  // Views hand their click events in; only an explicit options record counts.
  const handleStop = useCallback(
    (options?: StopOptions) => pipeline.handleStop(options && typeof options === "object" && "summary" in options ? options : {}),
    [pipeline],
  );
  const handleReset = useCallback(() => void pipeline.handleReset(), [pipeline]);
  const handleImport = useCallback(() => {
    void runTextImport({
      askConfirm: (m) => paramsRef.current.askConfirm(m),
      resetRecording: pipeline.clearRecording,
      setImporting: pipeline.setImporting,
      setProgress: pipeline.setImportProgress,
      notify: (text) => paramsRef.current.onNotice?.(text),
      setEntries: pipeline.setEntries,
      onLogReset: () => paramsRef.current.onLogReset(),
    });
  }, [pipeline]);
  const replayTimedSegments = useCallback(
    (segments: unknown, options?: Record<string, unknown>) =>
      pipeline.replayTimedSegments(segments, { realtime: options?.realtime === false ? false : true }),
    [pipeline],
  );

  return useMemo(
    () => ({
      ...view,
      setEntries: pipeline.setEntries,
      setActiveId: pipeline.setActiveId,
      handleStart,
      handleStop,
      handleReset,
      clearSession: pipeline.clearSession,
      handleImport,
      replayTimedSegments,
      pipelineMode: pipeline.pipelineMode,
      live,
      runtimeEngine: engine.runtimeEngine,
      audioLevelRef: engine.audioLevelRef,
    }),
    [view, pipeline, live, handleStart, handleStop, handleReset, handleImport, replayTimedSegments, engine.runtimeEngine, engine.audioLevelRef],
  );
}
