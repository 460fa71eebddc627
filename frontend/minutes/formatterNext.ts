// The formatter's transitions: `next(state, event)` gives the new record and the effects to run.
// Pure: the board and the time come in with the event, the model calls and the editor go out as effects.
import { parseMinutesOps, realtimeUserText, reviewUserText } from "../ai/minutesPrompts";
import { applyMinutesOps } from "./applyMinutesOps";
import type { Effect, EventBody, FormatterEvent, FormatterRecord, Step } from "./formatterModel";
import {
  MAX_FAILURES,
  PASS_BATCH,
  PASS_DELAY_MS,
  PASS_GAP_MS,
  recentMarkdownTail,
  REVIEW_EVERY_PASSES,
  REVIEW_GAP_MS,
  REVIEW_MAX_RATIO,
  REVIEW_MIN_CHARS,
  REVIEW_MIN_RATIO,
  STOP_TEXTS,
  topHeadings,
  type Failure,
} from "./formatterRules";
import { banner, finalsOf, lastFormattedOf, minutesOf, pendingOf, rawOf, reshowUnformatted, show, type Draft } from "./formatterDraft";
import { acceptProposal, polishAfterWait, polishDone, rejectProposal, startPolish } from "./formatterPolish";
import { segmentLine, unformattedSegments } from "./normalizeSegment";

function start(d: Draft): void {
  if (d.s.recording) return;
  d.s.polishSeq++;
  if (d.s.polish?.phase === "waiting") d.fx.push({ type: "cancelTimer", timer: "polishWait" });
  d.s.polish = null;
  if (d.s.shown.formatterState === "polishing") show(d, { formatterState: "idle" });
  d.s = {
    ...d.s,
    recording: true,
    handedOver: finalsOf(d.e.board).length,
    requestCount: rawOf(d.e.board).length,
    failures: 0,
    passesSinceReview: 0,
    lastReviewAt: 0,
    stopped: false,
  };
  d.fx.push({ type: "listen", on: true });
}

function dispose(d: Draft): void {
  d.s = { ...d.s, disposed: true, recording: false, polish: null, polishSeq: d.s.polishSeq + 1 };
  d.fx.push({ type: "cancelTimer", timer: "pass" }, { type: "cancelTimer", timer: "polishWait" }, { type: "listen", on: false });
}

function stored(d: Draft): void {
  if (!d.s.recording || !d.e.board) return;
  const finals = finalsOf(d.e.board);
  if (finals.length > d.s.handedOver) {
    d.fx.push({ type: "showRaw", texts: finals.slice(d.s.handedOver).map((seg) => seg.text) });
    d.s.handedOver = finals.length;
  }
  if (pendingOf(d) > 0) schedule(d);
}

function schedule(d: Draft): void {
  if (!d.s.recording) return;
  d.fx.push({ type: "cancelTimer", timer: "pass" });
  if (pendingOf(d) >= PASS_BATCH) tryStartPass(d);
  else d.fx.push({ type: "setTimer", timer: "pass", ms: PASS_DELAY_MS });
}

function tryStartPass(d: Draft): void {
  if (!d.s.recording || d.s.pass !== null || d.s.stopped) return;
  const wait = d.s.lastPassEnd + PASS_GAP_MS - d.e.at;
  if (wait > 0) {
    // Too soon after the last pass: come back when the gap is over, so segments
    // that arrived meanwhile are formatted during the meeting.
    d.fx.push({ type: "cancelTimer", timer: "pass" }, { type: "setTimer", timer: "pass", ms: wait });
    return;
  }
  const raw = rawOf(d.e.board);
  const minutes = minutesOf(d.e.board);
  const segments = unformattedSegments(raw, lastFormattedOf(d.e.board));
  // Nothing new to format: a call could only repeat what is there.
  if (segments.length === 0) {
    d.s.requestCount = raw.length;
    return;
  }
  const tail = recentMarkdownTail(minutes);
  const newSegs = segments.map((s) => segmentLine(s.segment, s.text)).join("\n");
  d.s.pass = { minutes, sawWholeMinutes: tail.length === minutes.length, lastSegmentId: segments[segments.length - 1].segment.id, rawCount: raw.length };
  show(d, { formatterState: "running" });
  d.fx.push({ type: "callRealtime", userText: realtimeUserText(tail, newSegs, topHeadings(minutes)) });
}

function countFailure(d: Draft, kind: Failure): void {
  d.s.failures++;
  if (d.s.failures >= MAX_FAILURES && !d.s.stopped) {
    d.s.stopped = true;
    d.fx.push({ type: "cancelTimer", timer: "pass" });
    banner(d, "error", STOP_TEXTS[kind]);
  }
}

function applyPassReply(d: Draft, ops: Extract<EventBody, { type: "passDone" }>["ops"]): void {
  const pass = d.s.pass!;
  if (!ops || ops.length === 0) return countFailure(d, "empty");
  const writes: Effect[] = [];
  const result = applyMinutesOps(ops, pass.minutes, (markdown, append) => writes.push({ type: "apply", markdown, append }), {
    sawWholeMinutes: pass.sawWholeMinutes,
  });
  if (result.applied.length === 0) return countFailure(d, "rejected");
  d.fx.push(...writes);
  d.s.failures = 0;
  d.s.passesSinceReview++;
  let formatted = lastFormattedOf(d.e.board);
  // Text of the reply that was refused may have held some of what was said: then none of
  // the pass's segments count as formatted, and they stay raw.
  if (result.lost.length === 0) {
    formatted = pass.lastSegmentId;
    d.fx.push({ type: "markFormatted", rawId: formatted, at: d.e.at });
  }
  reshowUnformatted(d, formatted);
}

function passDone(d: Draft, e: Extract<EventBody, { type: "passDone" }>): void {
  const pass = d.s.pass;
  if (!pass) return;
  d.s.lastPassEnd = d.e.at;
  d.s.requestCount = pass.rawCount;
  if (e.error !== null) {
    banner(d, "error", e.error);
    countFailure(d, "error");
  } else applyPassReply(d, e.ops);
  d.s.pass = null;
  show(d, { formatterState: "idle" });
  if (d.s.passesSinceReview >= REVIEW_EVERY_PASSES && d.e.at - d.s.lastReviewAt >= REVIEW_GAP_MS && d.s.review === null) {
    d.s.passesSinceReview = 0;
    d.fx.push({ type: "recheck", purpose: "review" });
  }
  // Segments that came in during the pass get their own pass.
  if (pendingOf(d) > 0) schedule(d);
  if (d.s.polish?.phase === "waiting") d.fx.push({ type: "cancelTimer", timer: "polishWait" }, { type: "recheck", purpose: "polish" });
}

function startReview(d: Draft): void {
  if (d.s.review !== null || d.s.pass !== null) return;
  const minutes = minutesOf(d.e.board);
  if (minutes.trim() === "" || minutes.length < REVIEW_MIN_CHARS) return;
  d.s.review = { minutes };
  show(d, { formatterState: "reviewing" });
  d.fx.push({ type: "callReview", userText: reviewUserText(minutes) });
}

/** A failed, refused or unreadable review ends without a banner and leaves the minutes as they are. */
function reviewDone(d: Draft, reply: string | null): void {
  const review = d.s.review;
  if (!review) return;
  d.s.review = null;
  d.s.lastReviewAt = d.e.at;
  show(d, { formatterState: "idle" });
  const op = reply === null ? undefined : parseMinutesOps(reply)?.find((o) => o.type === "replaceFull");
  if (!op || op.markdown.trim() === "") return;
  const ratio = op.markdown.length / review.minutes.length;
  if (ratio < REVIEW_MIN_RATIO || ratio > REVIEW_MAX_RATIO) return;
  // A pass or an edit while the review ran wins over it.
  if (minutesOf(d.e.board) !== review.minutes) return;
  d.fx.push({ type: "apply", markdown: op.markdown, append: false });
  reshowUnformatted(d, lastFormattedOf(d.e.board));
}

function handle(d: Draft, e: FormatterEvent): void {
  switch (e.type) {
    case "start":
      return start(d);
    case "stop":
      return startPolish(d);
    case "dispose":
      return dispose(d);
    case "stored":
      return stored(d);
    case "timer":
      if (e.timer === "polishWait") return polishAfterWait(d);
      if (pendingOf(d) > 0) tryStartPass(d);
      return;
    case "passDone":
      return passDone(d, e);
    case "reviewDone":
      return reviewDone(d, e.reply);
    case "polishDone":
      return polishDone(d, e);
    case "accept":
      return acceptProposal(d, e.seq);
    case "reject":
      return rejectProposal(d, e.seq);
    case "bannerExpired":
      return show(d, { formatterBanner: null });
    case "recheck":
      return e.purpose === "review" ? startReview(d) : polishAfterWait(d);
  }
}

/** The formatter's one transition function. A disposed formatter takes no more events. */
export function next(state: FormatterRecord, event: FormatterEvent): Step {
  if (state.disposed) return { state, effects: [] };
  const d: Draft = { s: { ...state }, fx: [], e: event };
  handle(d, event);
  return { state: d.s, effects: d.fx };
}
