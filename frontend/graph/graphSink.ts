// The graph board's side of the recording: interims show on the live node, long
// interims are soft-committed, statements wait in a buffer and go to the
// extraction in batches. The celestial board shares the board's graph (reset
// and stop clear and flush it) but sends its statements elsewhere.
import { getTuneParams } from "../settings/tuneParams";
import { LIVE_NODE_ID } from "../model/ids";
import type { GraphSink, SinkContext } from "../session/boardSink";
import { BUFFER_MAX_AGE_MS, bufferSize, flushDelay, topicRuns } from "../session/bufferRules";
import type { BatchHost, BufferedUtterance } from "../session/types";
import { useGraphStore } from "./graphStore";

type Timer = ReturnType<typeof setTimeout>;
export type BatchRunner = (batch: readonly BufferedUtterance[], host: BatchHost) => Promise<void>;

// eslint-disable-next-line max-lines-per-function -- one closure owns the buffer, the soft commits and their timers
export function createGraphSink(ctx: SinkContext, runBatch: BatchRunner): GraphSink {
  const graph = () => useGraphStore.getState();
  const softCommitted = new Set<string>();
  let softCommitTimer: Timer | null = null;
  let liveNodeTimer: { timer: Timer; id: string } | null = null;
  let buffer: BufferedUtterance[] = [];
  let bufferStartedAt = 0;
  let flushTimer: Timer | null = null;
  let inFlight: Promise<void> = Promise.resolve();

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

  const clearLiveOf = (id: string) => {
    const live = graph().nodes.find((n) => n.id === LIVE_NODE_ID || n.data.isLive);
    if (live && live.data.utteranceId !== undefined && live.data.utteranceId !== id) return false;
    graph().clearLiveNode();
    return true;
  };

  const flush = (): Promise<void> => {
    if (buffer.length === 0) return inFlight;
    const taken = buffer;
    buffer = [];
    bufferStartedAt = 0;
    const run = (async () => {
      for (const batch of topicRuns(taken)) {
        try {
          await runBatch(batch, ctx.host);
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
      void flush();
      return;
    }
    const delay = flushDelay(bufferSize(buffer), getTuneParams().BUFFER_SILENCE_MS);
    flushTimer = setTimeout(() => {
      flushTimer = null;
      bufferStartedAt = 0;
      void flush();
    }, delay);
  };

  const commit = (id: string, text: string, final: boolean) => {
    if (!final) {
      if (softCommitted.has(id)) return;
      softCommitted.add(id);
      graph().clearLiveNode();
      ctx.patch({ interimText: "" });
      buffer.push({ id, text, topicId: ctx.currentTopicId() });
      ctx.logPlain(id, text);
      ctx.patch({ activeId: id });
      scheduleFlush();
      return;
    }
    if (clearLiveOf(id)) ctx.patch({ interimText: "" });
    cancelSoftCommitTimer();
    ctx.patch({ activeId: id });
    if (softCommitted.has(id)) {
      const i = buffer.findIndex((u) => u.id === id);
      // Still waiting: the final text replaces the soft-committed one. Already
      // flushed: the final text only goes to the log.
      if (i >= 0) buffer[i] = { ...buffer[i], text };
    } else {
      buffer.push({ id, text, topicId: ctx.currentTopicId() });
    }
    ctx.logPlain(id, text);
    softCommitted.delete(id);
    ctx.longestInterim.delete(id);
    scheduleFlush();
  };

  const softCommit = (id: string, text: string) => {
    cancelLiveNodeTimer();
    cancelSoftCommitTimer();
    ctx.engine()?.bumpAndResetBuffer();
    ctx.commit(id, text, false);
  };

  const softCommitIfWaiting = (id: string) => {
    if (softCommitted.has(id)) return;
    const text = ctx.longestInterim.get(id);
    if (text !== undefined) softCommit(id, text);
  };

  const interim = (id: string, longest: string) => {
    if (softCommitted.has(id)) return;
    ctx.patch({ interimText: longest });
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

  return {
    usesGraph: true,
    summarises: true,
    interim,
    commit,
    nodes: () => graph().nodes,
    clearLiveOf,
    clearLive: () => graph().clearLiveNode(),
    beforeFinal(id) {
      cancelSoftCommitTimer();
      if (liveNodeTimer?.id === id) cancelLiveNodeTimer();
    },
    clear: () => graph().replaceGraph({}),
    flush,
    flushNow() {
      cancelFlushTimer();
      return flush();
    },
    idle: () => inFlight,
    resetTracking() {
      softCommitted.clear();
      cancelLiveNodeTimer();
    },
    dropBuffer() {
      cancelFlushTimer();
      buffer = [];
      bufferStartedAt = 0;
    },
    dispose() {
      cancelSoftCommitTimer();
      cancelLiveNodeTimer();
      cancelFlushTimer();
    },
  };
}
