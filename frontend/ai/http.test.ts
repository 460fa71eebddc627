import { describe, expect, it } from "vitest";
import type { Clock, Timer } from "../platform/clock";
import { abortAfter, withTimeout } from "./http";

/** A clock whose timers run only when the test says their time has come. */
function heldClock() {
  const timers = new Map<number, () => void>();
  let next = 0;
  const clock: Clock = {
    now: () => 0,
    setTimeout: (fn) => {
      timers.set(++next, fn);
      return next as unknown as Timer;
    },
    clearTimeout: (t) => void timers.delete(t as unknown as number),
  };
  const runAll = () => {
    for (const [id, fn] of [...timers]) {
      timers.delete(id);
      fn();
    }
  };
  return { clock, runAll, pending: () => timers.size };
}

describe("time limits on the clock they are given", () => {
  it("a call that outlives its limit fails with the limit's text, and its late answer is dropped", async () => {
    const { clock, runAll } = heldClock();
    let answer!: (v: string) => void;
    const limited = withTimeout(new Promise<string>((r) => (answer = r)), 20_000, "formatTranscript timeout after 20000ms", clock);
    runAll();
    answer("late");
    await expect(limited).rejects.toMatchObject({ name: "TimeoutError", message: "formatTranscript timeout after 20000ms" });
  });

  it("an answer in time wins and leaves no timer behind", async () => {
    const { clock, pending } = heldClock();
    await expect(withTimeout(Promise.resolve("ok"), 1000, "late", clock)).resolves.toBe("ok");
    expect(pending()).toBe(0);
  });

  it("a signal aborts with its reason when its time comes, and not once cancelled", () => {
    const { clock, runAll } = heldClock();
    const reason = new Error("connection test timeout after 15000ms");
    const fired = abortAfter(15_000, reason, clock);
    const cancelled = abortAfter(15_000, reason, clock);
    cancelled.cancel();
    runAll();
    expect(fired.signal.aborted && fired.signal.reason).toBe(reason);
    expect(cancelled.signal.aborted).toBe(false);
  });
});
