// The recording on the active board: interim texts become the live node and are
// soft-committed once they settle, final texts are logged and routed by board
// kind, graph-board texts wait in a buffer that is flushed after a pause as
// batches of one topic each, and a stop runs the closing steps. A plain object
// with its own timers, so the React hook stays thin and tests need no renderer.
import { suggestBoardTitle, type BoardTitle } from "../ai/boardTitle";
import { replayTimedSegments as replaySegments, type ReplayOptions } from "../speech/replay";
import { readSetting } from "../settings/settingsStore";
import { getTuneParams } from "../settings/tuneParams";
import { boardKindOf } from "../model/boards";
import { useBoardStore } from "./boardStore";
import { useGraphStore } from "../graph/graphStore";
import { LIVE_NODE_ID } from "../model/ids";
import { processBatch, type BatchHost, type BufferedUtterance } from "../graph/processBatch";
import { isMeaningfulUtterance } from "../text";
import { createTopicTracker, SILENCE_CHECK_INTERVAL_MS, type TopicTracker } from "../graph/topicTracker";
import type { LogEntry, RawSegment } from "../model/types";
import { BUFFER_MAX_AGE_MS, bufferSize, flushDelay, topicRuns } from "./bufferRules";
import { currentQuipStep } from "./quipHook";
import { DEFAULT_BOARD_NAME_PATTERN, titleLabels } from "./stopLabels";
import type {
  FinalUtterance,
  InterimUtterance,
  PipelineMode,
  PipelineParams,
  PipelineView,
  RecordingState,
  SpeechEngineControls,
  StopOptions,
} from "./types";

export const RESET_CONFIRM_MESSAGE = "このボードのセッションをリセットしますか？\nノードとログがすべて消去されます。";
export const PIPELINE_MODE_KEY = "tessivo_pipeline_mode";
export const HONNE_ENABLED_KEY = "tessivo_honne_enabled";
export const RECENT_STATEMENTS = 6;
export const AI_ERROR_SHOWN_MS = 6000;
export const TOPIC_COLLAPSE_AFTER_STOP_MS = 800;
export const STOP_SUMMARY_AFTER_STOP_MS = 900;
export const TITLE_AFTER_STOP_MS = 2500;
/** Raw segments of a minutes board start this long before their final arrived. */
export const SEGMENT_LEAD_MS = 500;
export const NO_ENGINE_TEXT = "音声エンジンを読み込めませんでした";

export interface PipelineDeps {
  engine: () => SpeechEngineControls | null;
  params: () => PipelineParams;
  /** Read once, when the pipeline is made. */
  pipelineMode?: PipelineMode;
  /** The batch runner; tests put a recording one in its place. */
  runBatch?: (batch: readonly BufferedUtterance[], host: BatchHost) => Promise<void>;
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

export function createSpeechPipeline(deps: PipelineDeps): SpeechPipeline {
  const pipelineMode: PipelineMode = deps.pipelineMode ?? "incremental";
  const runBatch = deps.runBatch ?? processBatch;
  const suggestTitle = deps.suggestTitle ?? suggestBoardTitle;
  const topics = createTopicTracker();

  let view: PipelineView = {
    recordingState: "idle",
    errorMsg: null,
    entries: [],
    interimText: "",
    activeId: null,
    aiUsedCount: 0,
    totalCount: 0,
    aiErrorMsg: null,
    isAnalyzing: false,
    importing: false,
    importProgress: null,
  };
  const listeners = new Set<() => void>();
  const patch = (p: Partial<PipelineView>) => {
    view = { ...view, ...p };
    for (const l of [...listeners]) l();
  };

  const longestInterim = new Map<string, string>();
  const softCommitted = new Set<string>();
  let softCommitTimer: Timer | null = null;
  let liveNodeTimer: { timer: Timer; id: string } | null = null;
  let buffer: BufferedUtterance[] = [];
  let bufferStartedAt = 0;
  let flushTimer: Timer | null = null;
  let recordingStartedAt = 0;
  let recentStatements: string[] = [];
  let analyzingCount = 0;
  let silenceTimer: ReturnType<typeof setInterval> | null = null;
  let aiErrorTimer: Timer | null = null;
  const stopTimers = new Set<Timer>();
  let inFlight: Promise<void> = Promise.resolve();

  const kind = () => boardKindOf(activeBoard());
  const isMinutesBoard = () => kind() === "transcript";
  const isCelestial = () => kind() === "celestial";
  const treatsAsMinutes = () => isMinutesBoard() || (pipelineMode === "transcript" && !isCelestial());
  const graph = () => useGraphStore.getState();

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

  const upsertLogEntry = (entry: LogEntry) => {
    const clean: LogEntry = { ...entry };
    if (clean.batchId === undefined) delete clean.batchId;
    const i = view.entries.findIndex((e) => e.id === entry.id);
    const entries = view.entries.slice();
    if (i < 0) entries.push(clean);
    else entries[i] = clean;
    patch({ entries });
  };
  const logPlain = (id: string, text: string) =>
    upsertLogEntry({ id, text, trigger: null, nodeIds: [], provisional: false });

  /** Removes the live node unless it shows another utterance; true when it was removed. */
  const clearLiveNodeOf = (id: string) => {
    const live = graph().nodes.find((n) => n.id === LIVE_NODE_ID || n.data.isLive);
    if (live && live.data.utteranceId !== undefined && live.data.utteranceId !== id) return false;
    graph().clearLiveNode();
    return true;
  };

  const cancelSoftCommitTimer = () => {
    if (softCommitTimer !== null) clearTimeout(softCommitTimer);
    softCommitTimer = null;
  };
  const cancelLiveNodeTimer = () => {
    if (liveNodeTimer !== null) clearTimeout(liveNodeTimer.timer);
    liveNodeTimer = null;
  };
  const cancelFlushTimer = () => {
    if (flushTimer !== null) clearTimeout(flushTimer);
    flushTimer = null;
  };

  const resetPipelineState = () => {
    softCommitted.clear();
    longestInterim.clear();
    recentStatements = [];
    cancelLiveNodeTimer();
  };

  const host: BatchHost = {
    currentTopicId: () => topics.state.currentTopicId,
    markTopicReady: (topicId) => topics.markReady(topicId),
    upsertLogEntry,
    countAiUse: () => patch({ aiUsedCount: view.aiUsedCount + 1 }),
    showAiError: (text) => {
      if (aiErrorTimer !== null) clearTimeout(aiErrorTimer);
      patch({ aiErrorMsg: text });
      aiErrorTimer = setTimeout(() => {
        aiErrorTimer = null;
        patch({ aiErrorMsg: null });
      }, AI_ERROR_SHOWN_MS);
    },
    reportEngine: (answered) => deps.params().onEngineAnswer?.(answered),
    countCreated: () => patch({ totalCount: view.totalCount + 1 }),
    beginAnalysis: () => {
      analyzingCount += 1;
      if (!view.isAnalyzing) patch({ isAnalyzing: true });
    },
    endAnalysis: () => {
      analyzingCount = Math.max(0, analyzingCount - 1);
      if (analyzingCount === 0 && view.isAnalyzing) patch({ isAnalyzing: false });
    },
    extract: deps.extract,
  };

  const flushUtteranceBuffer = (): Promise<void> => {
    if (buffer.length === 0) return inFlight;
    const taken = buffer;
    buffer = [];
    bufferStartedAt = 0;
    const run = (async () => {
      for (const batch of topicRuns(taken)) {
        try {
          await runBatch(batch, host);
        } catch (e) {
          console.error("batch failed", e);
        }
      }
    })();
    inFlight = Promise.all([inFlight, run]).then(() => undefined);
    return run;
  };

  const scheduleFlush = () => {
    cancelFlushTimer();
    const now = Date.now();
    if (buffer.length > 0 && bufferStartedAt === 0) bufferStartedAt = now;
    const age = bufferStartedAt === 0 ? 0 : now - bufferStartedAt;
    if (age >= BUFFER_MAX_AGE_MS) {
      bufferStartedAt = 0;
      void flushUtteranceBuffer();
      return;
    }
    const delay = flushDelay(bufferSize(buffer), getTuneParams().BUFFER_SILENCE_MS);
    flushTimer = setTimeout(() => {
      flushTimer = null;
      bufferStartedAt = 0;
      void flushUtteranceBuffer();
    }, delay);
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
        if (clearLiveNodeOf(id)) patch({ interimText: "" });
        longestInterim.delete(id);
      }
      return;
    }

    if (final) {
      topics.step(text);
      feedQuips(text, id);
    }

    if (isCelestial()) {
      if (!final) {
        patch({ interimText: text });
        return;
      }
      deps.params().onCelestialCommit?.(id, text);
      logPlain(id, text);
      patch({ activeId: id });
      return;
    }

    if (treatsAsMinutes()) {
      if (!final) {
        patch({ interimText: text });
        return;
      }
      const now = Date.now();
      const elapsed = now - recordingStartedAt;
      const boardState = useBoardStore.getState();
      const speaker = boardState.snapshots[boardState.activeBoardId]?.activeSpeakerId;
      const segment = { id, startMs: Math.max(0, elapsed - SEGMENT_LEAD_MS), endMs: elapsed, text, finalized: true, createdAt: now } as RawSegment;
      // Usually no speaker is set; the minutes then show the text without a name.
      if (speaker !== undefined) segment.speakerId = speaker;
      boardState.appendRawSegment(boardState.activeBoardId, segment);
      patch({ interimText: "" });
      logPlain(id, text);
      patch({ activeId: id });
      return;
    }

    if (!final) {
      if (softCommitted.has(id)) return;
      softCommitted.add(id);
      graph().clearLiveNode();
      patch({ interimText: "" });
      buffer.push({ id, text, topicId: topics.state.currentTopicId });
      logPlain(id, text);
      patch({ activeId: id });
      scheduleFlush();
      return;
    }

    if (clearLiveNodeOf(id)) patch({ interimText: "" });
    cancelSoftCommitTimer();
    patch({ activeId: id });
    if (softCommitted.has(id)) {
      const i = buffer.findIndex((u) => u.id === id);
      // Still waiting: the final text replaces the soft-committed one. Already
      // flushed: the final text only goes to the log.
      if (i >= 0) buffer[i] = { ...buffer[i], text };
    } else {
      buffer.push({ id, text, topicId: topics.state.currentTopicId });
    }
    logPlain(id, text);
    softCommitted.delete(id);
    longestInterim.delete(id);
    scheduleFlush();
  };

  const softCommit = (id: string, text: string) => {
    cancelLiveNodeTimer();
    cancelSoftCommitTimer();
    deps.engine()?.bumpAndResetBuffer();
    commitUtterance(id, text, false);
  };

  const softCommitIfWaiting = (id: string) => {
    if (softCommitted.has(id)) return;
    const text = longestInterim.get(id);
    if (text !== undefined) softCommit(id, text);
  };

  const handleInterim = ({ id, text: raw }: InterimUtterance) => {
    const text = (raw ?? "").trim();
    if (text === "") return;
    const stored = longestInterim.get(id);
    if (stored === undefined || text.length >= stored.length) longestInterim.set(id, text);
    const longest = longestInterim.get(id)!;
    if (isCelestial() || treatsAsMinutes()) {
      patch({ interimText: longest });
      return;
    }
    if (softCommitted.has(id)) return;
    patch({ interimText: longest });
    graph().setLiveNodeText(longest, id);
    if (liveNodeTimer?.id !== id) {
      cancelLiveNodeTimer();
      const timer = setTimeout(() => {
        liveNodeTimer = null;
        softCommitIfWaiting(id);
      }, getTuneParams().LIVE_NODE_MAX_MS);
      liveNodeTimer = { timer, id };
    }
    cancelSoftCommitTimer();
    softCommitTimer = setTimeout(() => {
      softCommitTimer = null;
      softCommitIfWaiting(id);
    }, getTuneParams().SOFT_COMMIT_MS);
  };

  const handleFinal = (u: FinalUtterance) => {
    cancelSoftCommitTimer();
    if (liveNodeTimer?.id === u.id) cancelLiveNodeTimer();
    commitUtterance(u.id, u.text ?? "", true);
  };

  const handleEngineError = (text: string) => {
    setRecordingState("error", { errorMsg: text });
    graph().clearLiveNode();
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
    const labels = titleLabels(graph().nodes);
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
    graph().clearLiveNode();
    longestInterim.clear();
    if (isMinutesBoard()) return;
    cancelFlushTimer();
    void flushUtteranceBuffer();
    later(TOPIC_COLLAPSE_AFTER_STOP_MS, () => topics.collapseOnStop());
    const board = activeBoard();
    if (options.summary === true && !isCelestial()) {
      later(STOP_SUMMARY_AFTER_STOP_MS, () => {
        if (!isMinutesBoard() && !isCelestial()) deps.params().onStopSummary?.();
      });
    }
    if (board && !isCelestial() && DEFAULT_BOARD_NAME_PATTERN.test(board.name)) {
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
    if (!isMinutesBoard()) graph().replaceGraph({});
    deps.params().onLogReset();
  };

  const clearSession = () => {
    clearRecording();
    cancelFlushTimer();
    buffer = [];
    bufferStartedAt = 0;
  };

  // The development hook's replay: a fresh recording without an engine, fed as finals.
  const replayTimedSegments = (value: unknown, options: ReplayOptions = {}) =>
    replaySegments(value, options, {
      beginReplay: () => {
        clearRecording();
        recordingStartedAt = Date.now();
        graph().replaceGraph({});
        deps.params().onLogReset();
        setRecordingState("recording");
      },
      commitUtterance: (id, text) => commitUtterance(id, text, true),
      endReplay: async () => {
        setRecordingState("idle");
        if (isMinutesBoard()) return;
        cancelFlushTimer();
        await flushUtteranceBuffer();
      },
    });

  return {
    getView: () => view,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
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
    flushUtteranceBuffer,
    setEntries: (entries) => patch({ entries }),
    setActiveId: (id) => patch({ activeId: id }),
    idle: () => inFlight,
    dispose() {
      cancelSoftCommitTimer();
      cancelLiveNodeTimer();
      cancelFlushTimer();
      for (const t of stopTimers) clearTimeout(t);
      stopTimers.clear();
      if (silenceTimer !== null) clearInterval(silenceTimer);
      silenceTimer = null;
      if (aiErrorTimer !== null) clearTimeout(aiErrorTimer);
      aiErrorTimer = null;
    },
  };
}
