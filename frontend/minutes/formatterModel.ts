// The minutes formatter as data: one record of what it knows, the events that change it and the
// effects a transition asks for. `next` (formatterNext.ts) is the only thing that changes the record.
import type { MinutesOperation } from "../ai/minutesPrompts";
import type { RawSegment } from "../model/types";

export type FormatterState = "idle" | "running" | "reviewing" | "polishing";

export interface FormatterBanner {
  kind: "error" | "success";
  message: string;
}

/** A polish answer waiting for the user; `seq` names the stop it came from. */
export interface Proposal {
  seq: number;
  proposedMarkdown: string;
  /** The board's last raw segment when the polish read it: formatted once the proposal is accepted. */
  lastRawAtStop: string | null;
}

/** What the view shows, as data. */
export interface ShownRecord {
  formatterState: FormatterState;
  formatterBanner: FormatterBanner | null;
  proposal: Proposal | null;
}

/** The board as the formatter reads it when an event is handled. */
export interface BoardView {
  raw: readonly RawSegment[];
  minutes: string;
  lastFormattedRawId: string | null;
}

/** A realtime pass in flight: what it read when it started. */
export interface PassRecord {
  minutes: string;
  /** The model saw the whole minutes, not just their tail. */
  sawWholeMinutes: boolean;
  lastSegmentId: string;
  rawCount: number;
}

/** The final polish of one stop: waiting for the pass in flight, then waiting for its own call. */
export type PolishRecord = { seq: number; phase: "waiting" } | { seq: number; phase: "calling"; lastRawAtStop: string | null };

export interface FormatterRecord {
  disposed: boolean;
  recording: boolean;
  /** Realtime formatting stopped after repeated failures, until the next recording. */
  stopped: boolean;
  pass: PassRecord | null;
  /** The minutes a review in flight was sent. */
  review: { minutes: string } | null;
  polish: PolishRecord | null;
  /** Counts stops, starts and disposal: a polish answer of an older one is dropped. */
  polishSeq: number;
  lastPassEnd: number;
  /** Raw segments on the board when the last pass read it. */
  requestCount: number;
  failures: number;
  passesSinceReview: number;
  lastReviewAt: number;
  /** Finalized segments already shown to the editor as raw text. */
  handedOver: number;
  shown: ShownRecord;
}

export const initialFormatter: FormatterRecord = {
  disposed: false,
  recording: false,
  stopped: false,
  pass: null,
  review: null,
  polish: null,
  polishSeq: 0,
  lastPassEnd: Number.NEGATIVE_INFINITY,
  requestCount: 0,
  failures: 0,
  passesSinceReview: 0,
  lastReviewAt: 0,
  handedOver: 0,
  shown: { formatterState: "idle", formatterBanner: null, proposal: null },
};

export type TimerName = "pass" | "polishWait";

/** What happened; the driver adds the time and the board as read when the event is handled. */
export type EventBody =
  | { type: "start" }
  | { type: "stop" }
  | { type: "dispose" }
  | { type: "stored" }
  | { type: "timer"; timer: TimerName }
  | { type: "passDone"; ops: MinutesOperation[] | null; error: string | null }
  /** `reply` null: no call was made, or it failed. */
  | { type: "reviewDone"; reply: string | null }
  | { type: "polishDone"; seq: number; proposal: string | null; error: string }
  | { type: "accept"; seq: number }
  | { type: "reject"; seq: number }
  | { type: "bannerExpired" }
  /** Asked for by a `recheck` effect: look at the board again once the effects before it ran. */
  | { type: "recheck"; purpose: "review" | "polish" };

export type FormatterEvent = EventBody & { at: number; board: BoardView | undefined };

/** What a transition asks the driver to do, in order. */
export type Effect =
  | { type: "show"; shown: ShownRecord }
  | { type: "showRaw"; texts: string[] }
  | { type: "apply"; markdown: string; append: boolean }
  | { type: "markFormatted"; rawId: string; at: number }
  | { type: "setTimer"; timer: TimerName; ms: number }
  | { type: "cancelTimer"; timer: TimerName }
  | { type: "clearBannerIn"; ms: number }
  | { type: "callRealtime"; userText: string }
  | { type: "callReview"; userText: string }
  | { type: "callPolish"; seq: number; minutes: string; unformatted: string }
  | { type: "recheck"; purpose: "review" | "polish" }
  | { type: "listen"; on: boolean };

export interface Step {
  state: FormatterRecord;
  effects: Effect[];
}
