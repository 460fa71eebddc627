// The recording pipeline as the root wires it: its callbacks, the announcements it
// raises through Tako, the snapshot sources it feeds, and the controls the views use.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type RefObject } from "react";
import { useCelestialStore } from "../../../celestial/celestial";
import { useCelestialCommit } from "../../../celestial/useCelestialCommit";
import { activeBoardKind, useBoardStore } from "../../../session/boardStore";
import { useGraphStore } from "../../../graph/graphStore";
import { useSpeechPipeline } from "./useSpeechPipeline";
import type { BoardMeta, BoardViewport } from "../../../model/types";
import { isSpeechModelMissing } from "../../../speech/speechModel";
import { silencePromptAnnouncement, speechErrorAnnouncement, stopSummaryAnnouncement, type Announcement } from "../../../ui/announcements";
import type { RecordingPhase } from "../../chrome/TabBar";
import { useAmbientMotion } from "../../../ui/useAmbientMotion";
import { registerSnapshotSources } from "../../workspace/snapshotBridge";

export type SpeechPipeline = ReturnType<typeof useSpeechPipeline>;

/** What the graph canvas hands up once mounted. */
export interface CanvasHandles {
  viewport: (() => BoardViewport | undefined) | null;
  focus: ((id: string) => void) | null;
  png: (() => Promise<string>) | null;
}

export interface SessionUi {
  boardKind: BoardMeta["kind"];
  askConfirm: (message: string) => Promise<boolean>;
  setNotice: (text: string) => void;
  setEngineReached: (answered: boolean) => void;
  /** Without the speech model the speech tab, where it is downloaded, shows the message. */
  openSettingsWith: (text: string) => void;
}

export interface RecordingSession {
  pipeline: SpeechPipeline;
  pipelineRef: RefObject<SpeechPipeline>;
  phase: RecordingPhase;
  announcement: Announcement | null;
  announce: (a: Announcement) => void;
  /** Bumped when the log starts over, so the log view drops its state. */
  resetKey: number;
  bumpResetKey: () => void;
  canvas: RefObject<CanvasHandles>;
  startRecording: () => void;
  /** The stop controls of the board views and the mini view end with a summary. */
  stopFromView: () => void;
}

export function phaseOf(p: Pick<SpeechPipeline, "recordingState" | "isAnalyzing">): RecordingPhase {
  if (p.recordingState === "error") return "error";
  if (p.recordingState === "recording") return "listening";
  return p.isAnalyzing ? "analyzing" : "idle";
}

export function useRecordingSession(ui: SessionUi): RecordingSession {
  const [announcement, setAnnouncement] = useState<Announcement | null>(null);
  const [resetKey, setResetKey] = useState(0);
  const bumpResetKey = useCallback(() => setResetKey((k) => k + 1), []);
  const { handleCelestialCommit } = useCelestialCommit();
  const pipeline = useSpeechPipeline({
    askConfirm: ui.askConfirm,
    onCelestialCommit: handleCelestialCommit,
    onLogReset: bumpResetKey,
    onNotice: ui.setNotice,
    boardKind: ui.boardKind,
    onSilencePrompt: (label: string) => setAnnouncement(silencePromptAnnouncement(label)),
    onStopSummary: () => {
      if (activeBoardKind() !== "board") return;
      const a = stopSummaryAnnouncement(useGraphStore.getState().nodes);
      if (a) setAnnouncement(a);
    },
    onEngineAnswer: ui.setEngineReached,
  });
  const pipelineRef = useRef(pipeline);
  pipelineRef.current = pipeline;
  const canvas = useRef<CanvasHandles>({ viewport: null, focus: null, png: null });

  // In place before any board is shown: the start-up shows the restored board as soon as its reads
  // are in, which can come before this render's passive effects have run.
  useLayoutEffect(() => {
    registerSnapshotSources({
      getEntries: () => pipelineRef.current.live.entries(),
      setEntries: (e) => pipelineRef.current.setEntries(e),
      clearSession: () => pipelineRef.current.clearSession(),
      getViewport: () => canvas.current.viewport?.(),
      getCelestial: () => useCelestialStore.getState().getSnapshotWithCamera(),
      restoreCelestial: (c) => (c ? useCelestialStore.getState().restoreFromSnapshot(c) : useCelestialStore.getState().reset()),
    });
  }, []);
  useEffect(() => () => pipelineRef.current.handleStop(), []);

  const phase = phaseOf(pipeline);
  // A recording and its analysis keep the ambient loops playing; otherwise they rest when idle.
  useAmbientMotion(phase === "listening" || phase === "analyzing");

  // A speech error, or a new message while in error, gets Tako's bubble.
  const speechError = pipeline.recordingState === "error" ? (pipeline.errorMsg ?? "") : null;
  const openSettingsWith = useRef(ui.openSettingsWith);
  openSettingsWith.current = ui.openSettingsWith;
  useEffect(() => {
    if (speechError !== null && isSpeechModelMissing(speechError)) openSettingsWith.current(speechError);
    else if (speechError) setAnnouncement(speechErrorAnnouncement(speechError));
  }, [speechError]);

  const startRecording = useCallback(() => {
    const id = useBoardStore.getState().activeBoardId;
    if (id) useBoardStore.getState().markBoardStartedRecording(id);
    pipelineRef.current.handleStart();
  }, []);
  const stopFromView = useCallback(() => pipelineRef.current.handleStop({ summary: true }), []);

  return { pipeline, pipelineRef, phase, announcement, announce: setAnnouncement, resetKey, bumpResetKey, canvas, startRecording, stopFromView };
}
