// The pipeline's view record and what changes it: listeners, log entries, the
// counters and the batch host the graph's batches report to.
import type { LogEntry } from "../../model/types";
import type { Clock, Timer } from "./clock";
import type { TopicTracker } from "./topicTracker";
import type { BatchHost, PipelineParams, PipelineView } from "./types";

export const AI_ERROR_SHOWN_MS = 6000;

export interface ViewState {
  get(): PipelineView;
  patch(p: Partial<PipelineView>): void;
  subscribe(listener: () => void): () => void;
  upsertLogEntry(entry: LogEntry): void;
  logPlain(id: string, text: string): void;
  /** The batch host: topics, log entries, counters, the model notice and the analysing flag. */
  host(topics: TopicTracker, params: () => PipelineParams, extract: BatchHost["extract"]): BatchHost;
  dispose(): void;
}

export const INITIAL_VIEW: PipelineView = {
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
  finalAfterStop: false,
};

export function createViewState(clock: Clock): ViewState {
  let view = INITIAL_VIEW;
  const listeners = new Set<() => void>();
  let analyzingCount = 0;
  let aiErrorTimer: Timer | null = null;

  const patch = (p: Partial<PipelineView>) => {
    view = { ...view, ...p };
    for (const l of [...listeners]) l();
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

  return {
    get: () => view,
    patch,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    upsertLogEntry,
    logPlain: (id, text) => upsertLogEntry({ id, text, trigger: null, nodeIds: [], provisional: false }),
    host: (topics, params, extract) => ({
      currentTopicId: () => topics.state.currentTopicId,
      markTopicReady: (topicId) => topics.markReady(topicId),
      upsertLogEntry,
      countAiUse: () => patch({ aiUsedCount: view.aiUsedCount + 1 }),
      showAiError: (text) => {
        if (aiErrorTimer !== null) clock.clearTimeout(aiErrorTimer);
        patch({ aiErrorMsg: text });
        aiErrorTimer = clock.setTimeout(() => {
          aiErrorTimer = null;
          patch({ aiErrorMsg: null });
        }, AI_ERROR_SHOWN_MS);
      },
      reportEngine: (answered) => params().onEngineAnswer?.(answered),
      countCreated: () => patch({ totalCount: view.totalCount + 1 }),
      beginAnalysis: () => {
        analyzingCount += 1;
        if (!view.isAnalyzing) patch({ isAnalyzing: true });
      },
      endAnalysis: () => {
        analyzingCount = Math.max(0, analyzingCount - 1);
        if (analyzingCount === 0 && view.isAnalyzing) patch({ isAnalyzing: false });
      },
      extract,
    }),
    dispose() {
      if (aiErrorTimer !== null) clock.clearTimeout(aiErrorTimer);
      aiErrorTimer = null;
    },
  };
}
