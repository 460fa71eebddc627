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
  upsertLogEntries(entries: readonly LogEntry[]): void;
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
  // A batch rewrites a hundred entries of a log of thousands: one copy of the list and one
  // change for them all, not one each.
  const upsertLogEntries = (written: readonly LogEntry[]) => {
    if (written.length === 0) return;
    const entries = view.entries.slice();
    const at = new Map<string, number>();
    const wanted = new Set(written.map((e) => e.id));
    // From the end, where a batch's entries are; an id is in the log once (an upsert never adds it twice).
    for (let i = entries.length - 1; i >= 0 && at.size < wanted.size; i--) {
      if (wanted.has(entries[i].id) && !at.has(entries[i].id)) at.set(entries[i].id, i);
    }
    for (const entry of written) {
      const clean: LogEntry = { ...entry };
      if (clean.batchId === undefined) delete clean.batchId;
      const i = at.get(entry.id);
      if (i === undefined) {
        at.set(entry.id, entries.length);
        entries.push(clean);
      } else entries[i] = clean;
    }
    patch({ entries });
  };
  const upsertLogEntry = (entry: LogEntry) => upsertLogEntries([entry]);

  return {
    get: () => view,
    patch,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    upsertLogEntry,
    upsertLogEntries,
    logPlain: (id, text) => upsertLogEntry({ id, text, trigger: null, nodeIds: [], provisional: false }),
    host: (topics, params, extract) => ({
      currentTopicId: () => topics.state.currentTopicId,
      markTopicReady: (topicId) => topics.markReady(topicId),
      upsertLogEntries,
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
