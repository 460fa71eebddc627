// The final polish's transitions: on stop, after the pass in flight (or its time limit), on the
// model's answer, and when the user accepts or rejects the proposal.
import type { EventBody } from "./formatterModel";
import { banner, lastFormattedOf, minutesOf, rawOf, reshowUnformatted, show, type Draft } from "./formatterDraft";
import { POLISH_APPLIED, POLISH_DISCARDED, POLISH_FAILED, POLISH_WAIT_MS } from "./formatterRules";
import { unformattedSegments } from "./normalizeSegment";

/** The recording stopped: the polish of this stop waits for the pass in flight, or asks at once. */
export function startPolish(d: Draft): void {
  if (!d.s.recording) return;
  d.s.recording = false;
  d.s.polishSeq++;
  d.s.polish = null;
  d.fx.push({ type: "cancelTimer", timer: "pass" }, { type: "listen", on: false });
  if (minutesOf(d.e.board).trim() === "" && rawOf(d.e.board).length === 0) return;
  show(d, { formatterState: "polishing" });
  if (d.s.pass !== null) {
    d.s.polish = { seq: d.s.polishSeq, phase: "waiting" };
    d.fx.push({ type: "setTimer", timer: "polishWait", ms: POLISH_WAIT_MS });
    return;
  }
  callPolish(d);
}

/** The pass it waited for ended, or the wait ran out: go on with what the board holds now. */
export function polishAfterWait(d: Draft): void {
  if (d.s.polish?.phase !== "waiting") return;
  callPolish(d);
}

function callPolish(d: Draft): void {
  const raw = rawOf(d.e.board);
  const segments = unformattedSegments(raw, lastFormattedOf(d.e.board));
  const seq = d.s.polishSeq;
  d.s.polish = { seq, phase: "calling", lastRawAtStop: raw.length > 0 ? raw[raw.length - 1].id : null };
  d.fx.push({ type: "callPolish", seq, minutes: minutesOf(d.e.board), unformatted: segments.map((s) => s.text).join(" ") });
}

export function polishDone(d: Draft, e: Extract<EventBody, { type: "polishDone" }>): void {
  const polish = d.s.polish;
  // A new recording, another stop or the view's end came first: the answer is dropped.
  if (polish?.phase !== "calling" || polish.seq !== e.seq) return;
  d.s.polish = null;
  if (e.proposal === null) {
    show(d, { formatterState: "idle" });
    banner(d, "error", e.error || POLISH_FAILED);
    return;
  }
  show(d, { formatterState: "idle", proposal: { seq: e.seq, proposedMarkdown: e.proposal, lastRawAtStop: polish.lastRawAtStop } });
}

export function acceptProposal(d: Draft, seq: number): void {
  const proposal = d.s.shown.proposal;
  if (proposal?.seq !== seq) return;
  show(d, { proposal: null });
  d.fx.push({ type: "apply", markdown: proposal.proposedMarkdown, append: false });
  let formatted = lastFormattedOf(d.e.board);
  if (proposal.lastRawAtStop !== null) {
    formatted = proposal.lastRawAtStop;
    d.fx.push({ type: "markFormatted", rawId: formatted, at: d.e.at });
  }
  reshowUnformatted(d, formatted);
  banner(d, "success", POLISH_APPLIED);
}

export function rejectProposal(d: Draft, seq: number): void {
  if (d.s.shown.proposal?.seq !== seq) return;
  show(d, { proposal: null });
  banner(d, "success", POLISH_DISCARDED);
}
