// How a board kind takes the recording's statements. The recording keeps what every
// kind shares (the view, the buffer, soft commits, topics, quips, start, stop and
// reset); a sink does what its kind makes of the words and shows of the live speech.
import type { Clock } from "./clock";
import type { SoftCommits } from "./softCommits";
import type { UtteranceBuffer } from "./utteranceBuffer";
import type { PipelineParams, PipelineView } from "./types";

/** What the recording offers the sinks. */
export interface SinkContext {
  patch(p: Partial<PipelineView>): void;
  logPlain(id: string, text: string): void;
  currentTopicId(): string | null;
  params(): PipelineParams;
  readonly clock: Clock;
  /** When the recording started, for the times of minutes segments. */
  recordingStartedAt(): number;
  /** The utterance is placed: its longest interim text is forgotten. */
  forgetInterim(id: string): void;
  /** Statements waiting for the extraction. */
  readonly buffer: UtteranceBuffer;
  readonly softCommits: SoftCommits;
}

/** What a kind makes of the statements. */
export interface StatementSink {
  /** The board's graph is its content: a reset clears it, a stop places its buffer and closes the topic. */
  readonly usesGraph: boolean;
  /** A stop brings the summary and a title suggestion. */
  readonly summarises: boolean;
  /** The engine hands every final piece over at once (the minutes board). */
  readonly wholeFinals: boolean;
  /** The longest interim text of an utterance so far. */
  interim(id: string, longest: string): void;
  /** A meaningful statement; not final is a soft commit of a long interim. */
  commit(id: string, text: string, final: boolean): void;
}

/** What shows the live speech on the board, and the board's content as a whole. */
export interface LiveDisplay {
  /** Removes the live display unless it shows another utterance; true when it was removed. */
  clearLiveOf(id: string): boolean;
  clearLive(): void;
  /** Empties the board's content. */
  clear(): void;
}

/** The sink of one board kind: every kind implements all of it. */
export interface BoardSink extends StatementSink, LiveDisplay {}

/** The sinks, one for each kind, and the one of the active board. */
export interface BoardSinks {
  current(): BoardSink;
}

/**
 * A kind that takes finals only: interims and soft commits show as the interim
 * text, and `place` does what the kind makes of a final statement.
 */
export function finalsSink(
  ctx: SinkContext,
  flags: Pick<StatementSink, "usesGraph" | "wholeFinals">,
  place: (id: string, text: string) => void,
): StatementSink {
  return {
    ...flags,
    summarises: false,
    interim: (_id, longest) => ctx.patch({ interimText: longest }),
    commit(id, text, final) {
      if (final) place(id, text);
      else ctx.patch({ interimText: text });
    },
  };
}
