// The recording on the active board as one object: interims and finals are logged
// and handed to the board kind's sink, final statements open topics and feed the
// quips, and a stop runs the closing steps. Its state lives in one record
// (./recording.ts); the React hook stays thin and tests need no renderer.
import { suggestBoardTitle } from "../../ai/boardTitle";
import type { ReplayOptions } from "../../speech/replay";
import { readSetting } from "../../settings/settingsStore";
import type { LogEntry } from "../../model/types";
import { commitUtterance, openRecording, sinkOf, takeFinal, takeInterim, type RecordingDeps } from "./recording";
import * as controls from "./recordingControls";
import type { TitleSuggester } from "./recordingControls";
import type { TopicTracker } from "./topicTracker";
import type { FinalUtterance, InterimUtterance, PipelineMode, PipelineView, StopOptions } from "./types";

export { AI_ERROR_SHOWN_MS } from "./pipelineView";
export { HONNE_ENABLED_KEY, RECENT_STATEMENTS } from "./quips";
export {
  NO_ENGINE_TEXT,
  RESET_CONFIRM_MESSAGE,
  startErrorText,
  STOP_SUMMARY_AFTER_STOP_MS,
  TITLE_AFTER_STOP_MS,
  TOPIC_COLLAPSE_AFTER_STOP_MS,
} from "./recordingControls";
export const PIPELINE_MODE_KEY = "tessivo_pipeline_mode";

export interface PipelineDeps extends RecordingDeps {
  /** Read once, when the pipeline is made. */
  pipelineMode?: PipelineMode;
  suggestTitle?: TitleSuggester;
}

export interface SpeechPipeline {
  getView(): PipelineView;
  subscribe(listener: () => void): () => void;
  readonly pipelineMode: PipelineMode;
  readonly topics: TopicTracker;
  /** The minutes board receives every final web-speech piece at once. */
  isTranscriptMode(): boolean;
  handleInterim(u: InterimUtterance): void;
  handleFinal(u: FinalUtterance): void;
  handleEngineError(text: string): void;
  handleStart(): Promise<void>;
  handleStop(options?: StopOptions): void;
  handleReset(): Promise<void>;
  clearSession(): void;
  /** Idle, no entries, no interim text, no active id, no error, counters 0, tracking cleared. */
  clearRecording(): void;
  setImporting(importing: boolean): void;
  setImportProgress(progress: { done: number; total: number } | null): void;
  replayTimedSegments(segments: unknown, options?: ReplayOptions): Promise<void>;
  commitUtterance(id: string, text: string, final: boolean): void;
  flushUtteranceBuffer(): Promise<void>;
  setEntries(entries: LogEntry[]): void;
  setActiveId(id: string | null): void;
  /** Batches still waiting or running, for the stop and replay callers that await them. */
  idle(): Promise<void>;
  /** Cancels every pending timer; the pipeline stays usable. */
  dispose(): void;
}

export function readPipelineMode(): PipelineMode {
  return readSetting(PIPELINE_MODE_KEY) === "transcript" ? "transcript" : "incremental";
}

export function createSpeechPipeline(deps: PipelineDeps): SpeechPipeline {
  const suggestTitle = deps.suggestTitle ?? suggestBoardTitle;
  const r = openRecording(deps);
  const { patch } = r.view;
  return {
    getView: r.view.get,
    subscribe: r.view.subscribe,
    pipelineMode: deps.pipelineMode ?? "incremental",
    topics: r.topics,
    isTranscriptMode: () => sinkOf(r).wholeFinals,
    handleInterim: (u) => takeInterim(r, u),
    handleFinal: (u) => takeFinal(r, u),
    handleEngineError: (text) => controls.engineError(r, text),
    handleStart: () => controls.start(r),
    handleStop: (options) => controls.stop(r, suggestTitle, options),
    handleReset: () => controls.reset(r),
    clearSession() {
      controls.clearRecording(r);
      r.buffer.drop();
    },
    clearRecording: () => controls.clearRecording(r),
    setImporting: (importing) => patch({ importing }),
    setImportProgress: (importProgress) => patch({ importProgress }),
    replayTimedSegments: (value, options) => controls.replay(r, value, options),
    commitUtterance: (id, text, final) => commitUtterance(r, id, text, final),
    flushUtteranceBuffer: () => r.buffer.flush(),
    setEntries: (entries) => patch({ entries }),
    setActiveId: (id) => patch({ activeId: id }),
    idle: () => r.buffer.idle(),
    dispose: () => controls.dispose(r),
  };
}
