// Records and interfaces of the live utterance pipeline.
import type { BatchScoreResult } from "../../ai/extraction";
import type { BoardKind, LogEntry, NodeTrigger } from "../../model/types";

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
export interface BufferedUtterance {
  id: string;
  text: string;
  /** The current topic when it was buffered. */
  topicId: string | null;
}

/** The nodes of one batch, from the language model or the rule-based analysis. */
export interface ExtractionResult {
  nodes: BatchScoreResult["nodes"];
  usedAI: boolean;
  /** The notice the board shows for a failed model call. */
  aiError?: string;
  /** Set after a call to the local engine: whether it answered at all. */
  engineAnswered?: boolean;
}

/** What a batch needs of the pipeline that runs it. */
export interface BatchHost {
  currentTopicId(): string | null;
  /** The batch's topic reached two nodes (the pipeline decides whether that still counts). */
  markTopicReady(topicId: string): void;
  /** Writes the batch's log entries, one change of the log for them all. */
  upsertLogEntries(entries: readonly LogEntry[]): void;
  countAiUse(): void;
  showAiError(text: string): void;
  /** After a call to the local engine: whether it answered. */
  reportEngine?(answered: boolean): void;
  countCreated(): void;
  beginAnalysis(): void;
  endAnalysis(): void;
  /** Tests and benchmarks put another extraction in its place. */
  extract?: (batchText: string, outlineText: string) => Promise<ExtractionResult>;
}

export interface SpeechEngineControls {
  start(): Promise<unknown>;
  /** Answered (when it answers) once the engine has handed out its last final. */
  stop(): Promise<void> | void;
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
  /** A minutes board's recording stopped and the engine may still hand out its last final. */
  finalAfterStop: boolean;
}
