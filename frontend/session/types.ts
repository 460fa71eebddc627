// Records and interfaces of the live utterance pipeline.
import type { BoardKind, LogEntry, NodeTrigger } from "../model/types";

export interface InterimUtterance {
  id: string;
  text: string;
}

export interface FinalUtterance {
  id: string;
  text: string;
  /** The pipeline ignores it. */
  trigger?: NodeTrigger | null;
  isFinal?: boolean;
}

/** What the pipeline uses of the speech engine. */
export interface SpeechEngineControls {
  start(): Promise<unknown>;
  stop(): void;
  /** The local model treats the audio so far as done and opens a new utterance. */
  bumpAndResetBuffer(): void;
}

export type RecordingState = "idle" | "recording" | "error";
/** What recording shows in the toolbars, the tab bar and the mascot. */
export type RecordingPhase = "idle" | "listening" | "analyzing" | "error";
export type PipelineMode = "incremental" | "transcript";

export interface PipelineParams {
  askConfirm: (message: string) => Promise<boolean>;
  onLogReset: () => void;
  boardKind: BoardKind | (string & {});
  onCelestialCommit?: (id: string, text: string) => void;
  onBoardTitleSuggested?: (title: string, emoji: string) => void;
  onSilencePrompt?: (topicLabel: string) => void;
  /** 900 ms after a stop from a board view or the mini view, on a graph board. */
  onStopSummary?: () => void;
  /** A notice for the user, such as why a chosen file was not imported. */
  onNotice?: (text: string) => void;
  /** A batch's call to the local engine got an answer (true) or none at all (false). */
  onEngineAnswer?: (answered: boolean) => void;
}

export interface StopOptions {
  /** The stop came from a board view or the mini view: the frame shows its summary. */
  summary?: boolean;
}

/** The pipeline's results that views render; replaced as a whole on every change. */
export interface PipelineView {
  recordingState: RecordingState;
  errorMsg: string | null;
  entries: LogEntry[];
  interimText: string;
  activeId: string | null;
  aiUsedCount: number;
  totalCount: number;
  aiErrorMsg: string | null;
  isAnalyzing: boolean;
  importing: boolean;
  /** Lines analysed so far while a text import runs. */
  importProgress: { done: number; total: number } | null;
}
