// One recording's state, in one record: the view, the statements waiting for the
// extraction, the soft commits and their timers, the topics and the quips. The
// statement flow lives here too: interims, finals and commits reach the active
// board's sink through it.
import { getTuneParams } from "../../settings/tuneParams";
import { isMeaningfulUtterance } from "../../text";
import type { GraphNode } from "../../model/types";
import type { BoardSink, BoardSinks, SinkContext } from "./boardSink";
import { createTimerSet, systemClock, type Clock, type TimerSet } from "./clock";
import { createViewState, type ViewState } from "./pipelineView";
import { createQuipFeed, type QuipFeed, type QuipStep } from "./quips";
import { createSoftCommits, type SoftCommits } from "./softCommits";
import { createTopicTracker, type TopicTracker } from "./topicTracker";
import type { BatchHost, BufferedUtterance, FinalUtterance, InterimUtterance, PipelineParams, SpeechEngineControls } from "./types";
import { createUtteranceBuffer, type UtteranceBuffer } from "./utteranceBuffer";

/** Runs one batch of buffered statements against the batch host. */
export type BatchRunner = (batch: readonly BufferedUtterance[], host: BatchHost) => Promise<void>;

/** The collaborators a recording is composed with. */
export interface RecordingDeps {
  engine: () => SpeechEngineControls | null;
  params: () => PipelineParams;
  /** The sink of each board kind, made with the recording's context. */
  sinks: (ctx: SinkContext) => BoardSinks;
  /** What a batch of buffered statements becomes. */
  runBatch: BatchRunner;
  /** The active board's nodes, which topics and the title suggestion count. */
  boardNodes: () => readonly GraphNode[];
  quipStep?: QuipStep;
  extract?: BatchHost["extract"];
  clock?: Clock;
}

export interface Recording {
  readonly deps: RecordingDeps;
  readonly clock: Clock;
  readonly view: ViewState;
  readonly topics: TopicTracker;
  readonly buffer: UtteranceBuffer;
  readonly softCommits: SoftCommits;
  readonly quips: QuipFeed;
  readonly sinks: BoardSinks;
  /** The longest interim text of each utterance still open. */
  readonly longestInterim: Map<string, string>;
  startedAt: number;
  /** The closing steps after a stop, cancelled only when the recording is disposed. */
  readonly afterStop: TimerSet;
  /** The silence check, running while recording. */
  readonly silence: TimerSet;
  silenceRunning: boolean;
}

export function openRecording(deps: RecordingDeps): Recording {
  const clock = deps.clock ?? systemClock;
  const view = createViewState(clock);
  const topics = createTopicTracker(deps.boardNodes);
  const host = view.host(topics, deps.params, deps.extract);
  const buffer = createUtteranceBuffer({
    clock,
    silenceMs: () => getTuneParams().BUFFER_SILENCE_MS,
    run: (batch) => deps.runBatch(batch, host),
  });
  const times = { restMs: () => getTuneParams().SOFT_COMMIT_MS, liveMaxMs: () => getTuneParams().LIVE_NODE_MAX_MS };
  // The soft commits' timers call back into the record made below.
  const softCommits = createSoftCommits(clock, times, (id) => softCommitIfWaiting(r, id));
  const ctx: SinkContext = {
    patch: view.patch,
    logPlain: view.logPlain,
    currentTopicId: () => topics.state.currentTopicId,
    params: deps.params,
    clock,
    recordingStartedAt: () => r.startedAt,
    forgetInterim: (id) => void r.longestInterim.delete(id),
    buffer,
    softCommits,
  };
  const r: Recording = {
    deps,
    clock,
    view,
    topics,
    buffer,
    softCommits,
    quips: createQuipFeed(deps.quipStep),
    sinks: deps.sinks(ctx),
    longestInterim: new Map(),
    startedAt: 0,
    afterStop: createTimerSet(clock),
    silence: createTimerSet(clock),
    silenceRunning: false,
  };
  return r;
}

export const sinkOf = (r: Recording): BoardSink => r.sinks.current();

/** A new recording: soft commits, the live-node wait, open interims and the quips' memory are forgotten. */
export function resetTracking(r: Recording): void {
  r.softCommits.reset();
  r.longestInterim.clear();
  r.quips.reset();
}

function softCommitIfWaiting(r: Recording, id: string): void {
  if (r.softCommits.has(id)) return;
  const text = r.longestInterim.get(id);
  if (text === undefined) return;
  r.softCommits.cancel();
  r.deps.engine()?.bumpAndResetBuffer();
  commitUtterance(r, id, text, false);
}

export function commitUtterance(r: Recording, id: string, raw: string, final: boolean): void {
  const text = raw.trim();
  if (text === "") return;
  const { patch, logPlain } = r.view;
  if (!isMeaningfulUtterance(text)) {
    logPlain(id, text);
    patch({ activeId: id });
    if (final) {
      if (sinkOf(r).clearLiveOf(id)) patch({ interimText: "" });
      r.longestInterim.delete(id);
    }
    return;
  }
  if (final) {
    r.topics.step(text, r.clock.now());
    r.quips.feed(text, id);
  }
  sinkOf(r).commit(id, text, final);
}

export function takeInterim(r: Recording, { id, text: raw }: InterimUtterance): void {
  const text = (raw ?? "").trim();
  if (text === "") return;
  const stored = r.longestInterim.get(id);
  if (stored === undefined || text.length >= stored.length) r.longestInterim.set(id, text);
  sinkOf(r).interim(id, r.longestInterim.get(id)!);
}

export function takeFinal(r: Recording, u: FinalUtterance): void {
  r.softCommits.finalArrives(u.id);
  commitUtterance(r, u.id, u.text ?? "", true);
}
