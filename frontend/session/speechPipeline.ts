// The recording on the active board: interims and finals are logged and handed
// to the board kind's sink, final statements open topics and feed the quips, and
// a stop runs the closing steps. A plain object with its own timers, so the React
// hook stays thin and tests need no renderer.
import { suggestBoardTitle, type BoardTitle } from "../ai/boardTitle";
import { boardKindOf } from "../model/boards";
import { replayTimedSegments as replaySegments, type ReplayOptions } from "../speech/replay";
import { readSetting } from "../settings/settingsStore";
import { isMeaningfulUtterance } from "../text";
import type { LogEntry } from "../model/types";
import type { BoardSink, BoardSinks, GraphSink, SinkContext } from "./boardSink";
import { useBoardStore } from "./boardStore";
import { createViewState } from "./pipelineView";
import { currentQuipStep } from "./quipHook";
import { DEFAULT_BOARD_NAME_PATTERN, titleLabels } from "./stopLabels";
import { createTopicTracker, SILENCE_CHECK_INTERVAL_MS, type TopicTracker } from "./topicTracker";
import type {
  BatchHost,
  FinalUtterance,
  InterimUtterance,
  PipelineMode,
  PipelineParams,
  PipelineView,
  RecordingState,
  SpeechEngineControls,
  StopOptions,
} from "./types";

export { AI_ERROR_SHOWN_MS } from "./pipelineView";
export const RESET_CONFIRM_MESSAGE = "このボードのセッションをリセットしますか？\nノードとログがすべて消去されます。";
export const PIPELINE_MODE_KEY = "tessivo_pipeline_mode";
export const HONNE_ENABLED_KEY = "tessivo_honne_enabled";
export const RECENT_STATEMENTS = 6;
export const TOPIC_COLLAPSE_AFTER_STOP_MS = 800;
export const STOP_SUMMARY_AFTER_STOP_MS = 900;
export const TITLE_AFTER_STOP_MS = 2500;
export const NO_ENGINE_TEXT = "音声エンジンを読み込めませんでした";

export interface PipelineDeps {
  engine: () => SpeechEngineControls | null;
  params: () => PipelineParams;
  /** What each board kind makes of the statements. */
  sinks: BoardSinks;
  /** Read once, when the pipeline is made. */
  pipelineMode?: PipelineMode;
  extract?: BatchHost["extract"];
  suggestTitle?: (labels: readonly string[]) => Promise<BoardTitle | null>;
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

type Timer = ReturnType<typeof setTimeout>;

/** An error's message, a text unchanged, anything else as JSON text. */
export function startErrorText(e: unknown): string {
  if (typeof e === "string") return e;
  if (e instanceof Error) return e.message;
  try {
    return JSON.stringify(e) ?? String(e);
  } catch {
    return String(e);
  }
}

export function readPipelineMode(): PipelineMode {
  return readSetting(PIPELINE_MODE_KEY) === "transcript" ? "transcript" : "incremental";
}

function activeBoard() {
  const s = useBoardStore.getState();
  return s.boards.find((b) => b.id === s.activeBoardId);
}

interface Sinks {
  graph: GraphSink;
  /** The sink of the active board's kind; a graph board in transcript mode keeps minutes-style statements. */
  current(): BoardSink;
}

function bindSinks(factories: BoardSinks, ctx: SinkContext, pipelineMode: PipelineMode): Sinks {
  const graph = factories.graph(ctx);
  const minutes = factories.minutes(ctx);
  const celestial = factories.celestial(ctx);
  const transcriptGraph: BoardSink = { ...minutes, usesGraph: true, summarises: true };
  return {
    graph,
    current() {
      const kind = boardKindOf(activeBoard());
      if (kind === "celestial") return celestial;
      if (kind === "transcript") return minutes;
      return pipelineMode === "transcript" ? transcriptGraph : graph;
    },
  };
}

// eslint-disable-next-line max-lines-per-function -- one closure owns the recording's state; its steps are the inner functions
export function createSpeechPipeline(deps: PipelineDeps): SpeechPipeline {
  const pipelineMode: PipelineMode = deps.pipelineMode ?? "incremental";
  const suggestTitle = deps.suggestTitle ?? suggestBoardTitle;
  const view = createViewState();
  const { patch, logPlain } = view;
  const longestInterim = new Map<string, string>();
  let recordingStartedAt = 0;
  let recentStatements: string[] = [];
  let silenceTimer: ReturnType<typeof setInterval> | null = null;
  const stopTimers = new Set<Timer>();

  // The topic tracker counts the graph's nodes, so it reads them through the graph sink made below.
  const topics = createTopicTracker(() => sinks.graph.nodes());
  const ctx: SinkContext = {
    patch,
    logPlain,
    commit: (id, text, final) => commitUtterance(id, text, final),
    currentTopicId: () => topics.state.currentTopicId,
    engine: deps.engine,
    params: deps.params,
    recordingStartedAt: () => recordingStartedAt,
    longestInterim,
    host: view.host(topics, deps.params, deps.extract),
  };
  const sinks = bindSinks(deps.sinks, ctx, pipelineMode);
  const isMinutesBoard = () => boardKindOf(activeBoard()) === "transcript";

  const later = (ms: number, fn: () => void) => {
    const t = setTimeout(() => {
      stopTimers.delete(t);
      fn();
    }, ms);
    stopTimers.add(t);
  };

  const setRecordingState = (state: RecordingState, extra: Partial<PipelineView> = {}) => {
    patch({ recordingState: state, ...extra });
    if (state === "recording" && silenceTimer === null) {
      silenceTimer = setInterval(() => {
        const label = topics.silencePromptDue();
        if (label !== null) deps.params().onSilencePrompt?.(label);
      }, SILENCE_CHECK_INTERVAL_MS);
    } else if (state !== "recording" && silenceTimer !== null) {
      clearInterval(silenceTimer);
      silenceTimer = null;
    }
  };

  const resetPipelineState = () => {
    sinks.graph.resetTracking();
    longestInterim.clear();
    recentStatements = [];
  };

  const feedQuips = (text: string, id: string) => {
    if (readSetting(HONNE_ENABLED_KEY) !== true) return;
    const step = currentQuipStep();
    const earlier = recentStatements.slice();
    recentStatements = [...recentStatements, text].slice(-RECENT_STATEMENTS);
    if (!step) return;
    try {
      step(text, earlier, id);
    } catch (e) {
      console.error("quip step failed", e);
    }
  };

  const commitUtterance = (id: string, raw: string, final: boolean) => {
    const text = raw.trim();
    if (text === "") return;
    if (!isMeaningfulUtterance(text)) {
      logPlain(id, text);
      patch({ activeId: id });
      if (final) {
        if (sinks.graph.clearLiveOf(id)) patch({ interimText: "" });
        longestInterim.delete(id);
      }
      return;
    }
    if (final) {
      topics.step(text);
      feedQuips(text, id);
    }
    sinks.current().commit(id, text, final);
  };

  const handleInterim = ({ id, text: raw }: InterimUtterance) => {
    const text = (raw ?? "").trim();
    if (text === "") return;
    const stored = longestInterim.get(id);
    if (stored === undefined || text.length >= stored.length) longestInterim.set(id, text);
    sinks.current().interim(id, longestInterim.get(id)!);
  };

  const handleFinal = (u: FinalUtterance) => {
    sinks.graph.beforeFinal(u.id);
    commitUtterance(u.id, u.text ?? "", true);
  };

  const handleEngineError = (text: string) => {
    setRecordingState("error", { errorMsg: text });
    sinks.graph.clearLive();
  };

  const handleStart = async () => {
    setRecordingState("recording", { errorMsg: null });
    recordingStartedAt = Date.now();
    resetPipelineState();
    const engine = deps.engine();
    try {
      if (!engine) throw new Error(NO_ENGINE_TEXT);
      await engine.start();
    } catch (e) {
      setRecordingState("error", { errorMsg: startErrorText(e) });
    }
  };

  const requestTitle = (boardId: string) => {
    const board = useBoardStore.getState().boards.find((b) => b.id === boardId);
    if (!board || useBoardStore.getState().activeBoardId !== boardId) return;
    const askedName = board.name;
    if (!DEFAULT_BOARD_NAME_PATTERN.test(askedName)) return;
    const labels = titleLabels(sinks.graph.nodes());
    if (labels.length < 2) return;
    void suggestTitle(labels)
      .then((answer) => {
        if (!answer) return;
        const s = useBoardStore.getState();
        // A switch or a rename by the user while the model answered wins over the suggestion.
        if (s.activeBoardId !== boardId) return;
        if (s.boards.find((b) => b.id === boardId)?.name !== askedName) return;
        s.renameBoard(boardId, answer.title);
        s.setBoardEmoji(boardId, answer.emoji);
        deps.params().onBoardTitleSuggested?.(answer.title, answer.emoji);
      })
      .catch(() => {});
  };

  const handleStop = (options: StopOptions = {}) => {
    deps.engine()?.stop();
    setRecordingState("idle", { interimText: "" });
    sinks.graph.clearLive();
    longestInterim.clear();
    const sink = sinks.current();
    if (!sink.usesGraph) return;
    void sinks.graph.flushNow();
    later(TOPIC_COLLAPSE_AFTER_STOP_MS, () => topics.collapseOnStop());
    if (!sink.summarises) return;
    const board = activeBoard();
    if (options.summary === true) {
      later(STOP_SUMMARY_AFTER_STOP_MS, () => {
        if (sinks.current().summarises) deps.params().onStopSummary?.();
      });
    }
    if (board && DEFAULT_BOARD_NAME_PATTERN.test(board.name)) {
      later(TITLE_AFTER_STOP_MS, () => requestTitle(board.id));
    }
  };

  const clearRecording = () => {
    deps.engine()?.stop();
    setRecordingState("idle", { entries: [], interimText: "", activeId: null, errorMsg: null, aiUsedCount: 0, totalCount: 0 });
    resetPipelineState();
  };

  const handleReset = async () => {
    const yes = await deps.params().askConfirm(RESET_CONFIRM_MESSAGE);
    if (!yes) return;
    clearRecording();
    if (!isMinutesBoard()) sinks.graph.clear();
    deps.params().onLogReset();
  };

  const clearSession = () => {
    clearRecording();
    sinks.graph.dropBuffer();
  };

  // The development hook's replay: a fresh recording without an engine, fed as finals.
  const replayTimedSegments = (value: unknown, options: ReplayOptions = {}) =>
    replaySegments(value, options, {
      beginReplay: () => {
        clearRecording();
        recordingStartedAt = Date.now();
        sinks.graph.clear();
        deps.params().onLogReset();
        setRecordingState("recording");
      },
      commitUtterance: (id, text) => commitUtterance(id, text, true),
      endReplay: async () => {
        setRecordingState("idle");
        if (isMinutesBoard()) return;
        await sinks.graph.flushNow();
      },
    });

  return {
    getView: view.get,
    subscribe: view.subscribe,
    pipelineMode,
    topics,
    isTranscriptMode: isMinutesBoard,
    handleInterim,
    handleFinal,
    handleEngineError,
    handleStart,
    handleStop,
    handleReset,
    clearSession,
    clearRecording,
    setImporting: (importing) => patch({ importing }),
    setImportProgress: (importProgress) => patch({ importProgress }),
    replayTimedSegments,
    commitUtterance,
    flushUtteranceBuffer: () => sinks.graph.flush(),
    setEntries: (entries) => patch({ entries }),
    setActiveId: (id) => patch({ activeId: id }),
    idle: () => sinks.graph.idle(),
    dispose() {
      sinks.graph.dispose();
      for (const t of stopTimers) clearTimeout(t);
      stopTimers.clear();
      if (silenceTimer !== null) clearInterval(silenceTimer);
      silenceTimer = null;
      view.dispose();
    },
  };
}
