// How a board kind takes the recording's statements. The pipeline keeps what every
// kind shares (the view, topics, quips, start, stop and reset); a sink does what
// its kind makes of the words.
import type { GraphNode } from "../model/types";
import type { BatchHost, PipelineParams, PipelineView, SpeechEngineControls } from "./types";

/** What the pipeline offers the sinks. */
export interface SinkContext {
  patch(p: Partial<PipelineView>): void;
  logPlain(id: string, text: string): void;
  /** The pipeline's own commit: a sink's soft commit goes through it like any statement. */
  commit(id: string, text: string, final: boolean): void;
  currentTopicId(): string | null;
  engine(): SpeechEngineControls | null;
  params(): PipelineParams;
  /** When the recording started, for the times of minutes segments. */
  recordingStartedAt(): number;
  /** The longest interim text of each utterance still open. */
  readonly longestInterim: Map<string, string>;
  readonly host: BatchHost;
}

export interface BoardSink {
  /** The board's graph is its content: a reset clears it, a stop places its buffer and closes the topic. */
  readonly usesGraph: boolean;
  /** A stop brings the summary and a title suggestion. */
  readonly summarises: boolean;
  /** The longest interim text of an utterance so far. */
  interim(id: string, longest: string): void;
  /** A meaningful statement; not final is a soft commit of a long interim. */
  commit(id: string, text: string, final: boolean): void;
}

/** The board's graph: shared by the graph and celestial kinds, reset and stopped for both. */
export interface GraphSink extends BoardSink {
  nodes(): readonly GraphNode[];
  /** Removes the live node unless it shows another utterance; true when it was removed. */
  clearLiveOf(id: string): boolean;
  clearLive(): void;
  /** A final arrived: the utterance's soft-commit and live-node waits end. */
  beforeFinal(id: string): void;
  clear(): void;
  /** Sends what is buffered; resolves when those batches are placed. */
  flush(): Promise<void>;
  /** The same after cancelling the scheduled flush. */
  flushNow(): Promise<void>;
  /** Batches still waiting or running. */
  idle(): Promise<void>;
  /** A new recording: soft commits and the live-node wait are forgotten. */
  resetTracking(): void;
  dropBuffer(): void;
  dispose(): void;
}

export interface BoardSinks {
  graph(ctx: SinkContext): GraphSink;
  minutes(ctx: SinkContext): BoardSink;
  celestial(ctx: SinkContext): BoardSink;
}

/**
 * A kind that takes finals only: interims and soft commits show as the interim
 * text, and `place` does what the kind makes of a final statement.
 */
export function finalsSink(ctx: SinkContext, usesGraph: boolean, place: (id: string, text: string) => void): BoardSink {
  return {
    usesGraph,
    summarises: false,
    interim: (_id, longest) => ctx.patch({ interimText: longest }),
    commit(id, text, final) {
      if (final) place(id, text);
      else ctx.patch({ interimText: text });
    },
  };
}
