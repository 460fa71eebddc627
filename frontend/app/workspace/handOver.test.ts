import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { BoardMeta, BoardSnapshot } from "../../model/types";
import { emptySnapshot } from "../../model/boards";
import type { PendingWrite } from "../../platform/pendingWrites";
import { systemClock } from "../../session/recording/clock";
import { createHandOver, HAND_OVER_DELAY_MS } from "./handOver";

const board: BoardMeta = { id: "board-1", name: "定例", kind: "board", createdAt: 0, updatedAt: 0 };
const file = { path: "/v/定例.md", stamp: "s1", keepsOthersText: false };

let offers: PendingWrite[];
let settled: [string, number][];
let state: number;
/** How long building one text takes (the fake clock moves by it). */
let buildMs: number;

function handOver() {
  return createHandOver(systemClock, {
    current: () => ({ board, snapshot: { ...emptySnapshot(), nodes: [] } as BoardSnapshot }),
    build: async () => {
      const text = `state ${state}`;
      vi.advanceTimersByTime(buildMs);
      return text;
    },
    fileOf: () => file,
    offer: async (w) => void offers.push(w),
    settle: async (id, seq) => void settled.push([id, seq]),
  });
}

beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
  offers = [];
  settled = [];
  state = 0;
  buildMs = 0;
});
afterEach(() => vi.useRealTimers());

describe("handing the shown board's text to the shell", () => {
  it("hands over a change within a few tens of ms, and a burst of changes as its newest state", async () => {
    const h = handOver();
    state = 1;
    h.changed();
    await vi.advanceTimersByTimeAsync(HAND_OVER_DELAY_MS);
    expect(offers).toEqual([{ board: "board-1", seq: 1, text: "state 1", ...file }]);
    for (state = 2; state <= 5; state++) h.changed();
    state = 5;
    await vi.advanceTimersByTimeAsync(HAND_OVER_DELAY_MS);
    expect(offers.map((o) => [o.seq, o.text])).toEqual([[1, "state 1"], [5, "state 5"]]);
  });

  it("sends the page's own write first only when the shell lacks that state, and settles it when it lands", async () => {
    const h = handOver();
    h.changed();
    await vi.advanceTimersByTimeAsync(HAND_OVER_DELAY_MS);
    expect(h.writing("board-1", h.seq, "write 1")).toBe("write 1");
    h.changed();
    // Written at once (a board switch), before the hand-over's delay ran out.
    h.writing("board-1", h.seq, "write 2");
    h.written("board-1", h.seq);
    await vi.advanceTimersByTimeAsync(HAND_OVER_DELAY_MS);
    expect(offers.map((o) => [o.seq, o.text])).toEqual([[1, "state 0"], [2, "write 2"]]);
    await vi.waitFor(() => expect(settled).toEqual([["board-1", 2]]));
  });

  it("hands over a board that is slow to build less often, in proportion to what it costs", async () => {
    const h = handOver();
    buildMs = 40;
    for (let t = 0; t < 2_000; t += 10) {
      h.changed();
      await vi.advanceTimersByTimeAsync(10);
    }
    // Each 40 ms build is followed by a gap of nine times that: at most one in 400 ms (the
    // builds' own time is on the fake clock too).
    expect(offers.length).toBeGreaterThan(3);
    expect(offers.length).toBeLessThanOrEqual(Math.ceil(Date.now() / 400));
  });
});
