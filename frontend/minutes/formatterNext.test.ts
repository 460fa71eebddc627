import { describe, expect, it } from "vitest";
import type { RawSegment } from "../model/types";
import { initialFormatter, type BoardView, type Effect, type EventBody, type FormatterRecord } from "./formatterModel";
import { next } from "./formatterNext";
import { AI_OFF_TEXT, POLISH_APPLIED, STOPPED_AFTER_ERRORS } from "./formatterRules";

const seg = (n: number): RawSegment => ({ id: `u-${n}`, startMs: 0, endMs: 0, text: `発言${n}`, speakerId: "", finalized: true, createdAt: 0 });
/** A board with segments u-1 … u-count. */
const board = (count: number, minutes = "", lastFormattedRawId: string | null = null): BoardView => ({
  raw: Array.from({ length: count }, (_, i) => seg(i + 1)),
  minutes,
  lastFormattedRawId,
});

type Move = [at: number, event: EventBody, board: BoardView];

/** Feeds the events in order; the effects of each, and the record at the end. */
function play(moves: Move[], from: FormatterRecord = initialFormatter) {
  let state = from;
  const effects: Effect[][] = [];
  for (const [at, event, b] of moves) {
    const step = next(state, { ...event, at, board: b });
    state = step.state;
    effects.push(step.effects);
  }
  return { state, effects, last: effects[effects.length - 1] };
}

const of = <T extends Effect["type"]>(fx: Effect[], type: T) => fx.filter((e): e is Extract<Effect, { type: T }> => e.type === type);
const sentSegments = (fx: Effect[]) => of(fx, "callRealtime").map((c) => JSON.parse(c.userText).new_segs as string);
const appendOp = (markdown: string) => [{ type: "append" as const, markdown }];

const START: EventBody = { type: "start" };
const STORED: EventBody = { type: "stored" };
const STOP: EventBody = { type: "stop" };
const PASS_TIMER: EventBody = { type: "timer", timer: "pass" };
const passReply = (markdown: string): EventBody => ({ type: "passDone", ops: appendOp(markdown), error: null });
const passError = (error: string): EventBody => ({ type: "passDone", ops: null, error });

describe("when a realtime pass starts", () => {
  it.each<[string, Move[], string[]]>([
    ["two segments wait for the timer", [[0, START, board(0)], [0, STORED, board(2)]], []],
    ["the timer sends them", [[0, START, board(0)], [0, STORED, board(2)], [4000, PASS_TIMER, board(2)]], ["発言1\n発言2"]],
    ["three start it at once", [[0, START, board(0)], [0, STORED, board(3)]], ["発言1\n発言2\n発言3"]],
    ["segments already formatted are not sent again", [[0, START, board(2, "X", "u-2")], [0, STORED, board(4, "X", "u-2")], [4000, PASS_TIMER, board(4, "X", "u-2")]], ["発言3\n発言4"]],
    [
      "three within the gap after the last pass wait",
      [[0, START, board(0)], [0, STORED, board(3)], [500, passReply("A"), board(3, "", null)], [1500, STORED, board(6, "A", "u-3")]],
      [],
    ],
    [
      "the gap's timer sends them",
      [
        [0, START, board(0)],
        [0, STORED, board(3)],
        [500, passReply("A"), board(3)],
        [1500, STORED, board(6, "A", "u-3")],
        [6500, PASS_TIMER, board(6, "A", "u-3")],
      ],
      ["発言4\n発言5\n発言6"],
    ],
  ])("%s", (_name, moves, sent) => {
    expect(sentSegments(play(moves).effects.at(-1)!)).toEqual(sent);
  });

  it("the gap's timer is set for what is left of the gap", () => {
    const { last } = play([[0, START, board(0)], [0, STORED, board(3)], [500, passReply("A"), board(3)], [1500, STORED, board(6, "A", "u-3")]]);
    expect(of(last, "setTimer")).toEqual([{ type: "setTimer", timer: "pass", ms: 5000 }]);
  });

  it("hands each new final to the editor once, in order", () => {
    const { effects } = play([[0, START, board(1)], [0, STORED, board(2)], [10, STORED, board(2)], [20, STORED, board(4)]]);
    expect(effects.map((fx) => of(fx, "showRaw").flatMap((e) => e.texts))).toEqual([[], ["発言2"], [], ["発言3", "発言4"]]);
  });
});

describe("a reply to a pass", () => {
  const inFlight: Move[] = [[0, START, board(0)], [0, STORED, board(3)], [10, STORED, board(4)]];

  it("is applied, marks the segments it was sent as formatted and shows the later ones raw again", () => {
    const { last, state } = play([...inFlight, [2000, passReply("発言一二三"), board(4)]]);
    expect(of(last, "apply")).toEqual([{ type: "apply", markdown: "発言一二三", append: true }]);
    expect(of(last, "markFormatted")).toEqual([{ type: "markFormatted", rawId: "u-3", at: 2000 }]);
    expect(of(last, "showRaw")).toEqual([{ type: "showRaw", texts: ["発言4"] }]);
    expect(state).toMatchObject({ pass: null, failures: 0, passesSinceReview: 1, lastPassEnd: 2000, requestCount: 3 });
    expect(state.shown.formatterState).toBe("idle");
  });

  it("after three errors in a row stops realtime formatting until the next recording", () => {
    const moves: Move[] = [[0, START, board(0)]];
    for (let i = 1; i <= 3; i++) moves.push([i * 10_000, STORED, board(i * 3)], [i * 10_000 + 1, passError(AI_OFF_TEXT), board(i * 3)]);
    moves.push([40_000, STORED, board(12)], [50_000, PASS_TIMER, board(12)], [55_000, STOP, board(12)]);
    const { state, effects } = play(moves);
    expect(effects.flatMap((fx) => of(fx, "callRealtime"))).toHaveLength(3);
    expect(state.shown.formatterBanner).toEqual({ kind: "error", message: STOPPED_AFTER_ERRORS });
    // The view saw the third error before the stop message took its place.
    expect(effects[6].filter((e) => e.type === "show").map((e) => e.type === "show" && e.shown.formatterBanner?.message)).toContain(AI_OFF_TEXT);
    expect(of(effects.at(-1)!, "callPolish")).toHaveLength(1);
    const again = play([[60_000, START, board(12)], [60_000, STORED, board(15)]], state);
    expect(sentSegments(again.last)).toHaveLength(1);
  });
});

describe("the review's length bounds", () => {
  const current = "本文".repeat(150);
  const reviewing = (): FormatterRecord => ({ ...initialFormatter, recording: true, review: { minutes: current } });
  it.each([
    [0.49, false],
    [0.5, true],
    [2, true],
    [2.01, false],
  ])("a reviewed text %f times as long is applied: %s", (ratio, applied) => {
    const markdown = "あ".repeat(Math.round(current.length * ratio));
    const reply = JSON.stringify({ operations: [{ type: "replaceFull", markdown }] });
    const { last, state } = play([[0, { type: "reviewDone", reply }, board(0, current)]], reviewing());
    expect(of(last, "apply").length).toBe(applied ? 1 : 0);
    expect(state).toMatchObject({ review: null, lastReviewAt: 0 });
  });
});

describe("the final polish", () => {
  // Each start and each stop counts: the first stop's polish is number 2.
  const FIRST_STOP = 2;
  // Stopped while a pass is in flight; the last final came after the user pressed stop and before
  // the formatter was told (the view holds the recording open for it), so it is the fourth segment.
  const stoppedDuringPass: Move[] = [
    [0, START, board(0)],
    [0, STORED, board(3)],
    [1000, STORED, board(4)],
    [1500, STOP, board(4)],
  ];

  it("waits for the pass in flight, then polishes with the late final's text", () => {
    const { effects, state } = play([
      ...stoppedDuringPass,
      [3000, passReply("発言一二三"), board(4)],
      [3000, { type: "recheck", purpose: "polish" }, board(4, "発言一二三", "u-3")],
    ]);
    expect(of(effects[2], "showRaw")).toEqual([{ type: "showRaw", texts: ["発言4"] }]);
    expect(of(effects[3], "setTimer")).toEqual([{ type: "setTimer", timer: "polishWait", ms: 6000 }]);
    expect(of(effects[4], "recheck")).toEqual([{ type: "recheck", purpose: "polish" }]);
    expect(of(effects[4], "cancelTimer")).toContainEqual({ type: "cancelTimer", timer: "polishWait" });
    expect(of(effects[5], "callPolish")).toEqual([{ type: "callPolish", seq: FIRST_STOP, minutes: "発言一二三", unformatted: "発言4" }]);
    expect(state.polish).toEqual({ seq: FIRST_STOP, phase: "calling", lastRawAtStop: "u-4" });
  });

  it("goes on without a slow pass when its wait runs out, and the pass's late reply still lands once", () => {
    const { effects } = play([
      ...stoppedDuringPass,
      [7500, { type: "timer", timer: "polishWait" }, board(4)],
      [9000, passReply("発言一二三"), board(4)],
    ]);
    expect(of(effects[4], "callPolish")).toEqual([{ type: "callPolish", seq: FIRST_STOP, minutes: "", unformatted: "発言1 発言2 発言3 発言4" }]);
    expect(of(effects[5], "apply")).toHaveLength(1);
    expect(of(effects[5], "recheck")).toEqual([]);
  });

  it("offers the proposal; accepting it marks every segment of the stop formatted", () => {
    const { state, last } = play([
      [0, START, board(0)],
      [0, STORED, board(2)],
      [100, STOP, board(2)],
      [200, { type: "polishDone", seq: FIRST_STOP, proposal: "# 議事録", error: "" }, board(2)],
      [300, { type: "accept", seq: FIRST_STOP }, board(2)],
    ]);
    expect(of(last, "apply")).toEqual([{ type: "apply", markdown: "# 議事録", append: false }]);
    expect(of(last, "markFormatted")).toEqual([{ type: "markFormatted", rawId: "u-2", at: 300 }]);
    expect(state.shown).toEqual({ formatterState: "idle", formatterBanner: { kind: "success", message: POLISH_APPLIED }, proposal: null });
  });

  it.each<[string, EventBody]>([
    ["a new recording", START],
    ["the end of the view", { type: "dispose" }],
  ])("drops the answer that comes after %s", (_name, event) => {
    const { state, last } = play([
      [0, START, board(0)],
      [0, STORED, board(1)],
      [100, STOP, board(1)],
      [150, event, board(1)],
      [200, { type: "polishDone", seq: FIRST_STOP, proposal: "遅い", error: "" }, board(1)],
    ]);
    expect(last).toEqual([]);
    expect(state.shown.proposal).toBeNull();
  });

  it("a failed polish shows its text, and none at all for a board with nothing on it", () => {
    const failed = play([
      [0, START, board(0)],
      [0, STORED, board(1)],
      [100, STOP, board(1)],
      [200, { type: "polishDone", seq: FIRST_STOP, proposal: null, error: "" }, board(1)],
    ]);
    expect(failed.state.shown.formatterBanner).toEqual({ kind: "error", message: "最終整形に失敗しました" });
    const empty = play([[0, START, board(0)], [100, STOP, board(0)]]);
    expect(of(empty.last, "callPolish")).toEqual([]);
    expect(empty.state.shown.formatterState).toBe("idle");
  });
});

it("a disposed formatter cancels its timers, stops listening and takes no more events", () => {
  const { effects } = play([
    [0, START, board(0)],
    [0, STORED, board(2)],
    [10, { type: "dispose" }, board(2)],
    [4000, PASS_TIMER, board(2)],
    [4000, STORED, board(5)],
  ]);
  expect(effects[2]).toEqual(expect.arrayContaining([{ type: "cancelTimer", timer: "pass" }, { type: "listen", on: false }]));
  expect(effects.slice(3)).toEqual([[], []]);
});
