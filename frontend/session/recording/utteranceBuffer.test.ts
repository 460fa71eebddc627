import { describe, expect, it, vi } from "vitest";
import type { Clock, Timer } from "./clock";
import type { BufferedUtterance } from "./types";
import { createUtteranceBuffer } from "./utteranceBuffer";

/** A clock the test moves by hand: due timers run in time order. */
function manualClock() {
  let now = 0;
  let next = 0;
  const timers = new Map<number, { at: number; fn: () => void }>();
  const clock: Clock = {
    now: () => now,
    setTimeout: (fn, ms) => {
      timers.set(++next, { at: now + ms, fn });
      return next as unknown as Timer;
    },
    clearTimeout: (t) => void timers.delete(t as unknown as number),
  };
  const advanceTo = (t: number) => {
    for (;;) {
      const due = [...timers].filter(([, x]) => x.at <= t).sort((a, b) => a[1].at - b[1].at)[0];
      if (!due) break;
      timers.delete(due[0]);
      now = due[1].at;
      due[1].fn();
    }
    now = t;
  };
  return { clock, advanceTo };
}

const u = (id: string, text: string, topicId: string | null = "t1"): BufferedUtterance => ({ id, text, topicId });

describe("the utterance buffer on an injected clock", () => {
  it("waits longer for a short buffer, flushes an old one at the next text, and sends one topic per batch", async () => {
    const { clock, advanceTo } = manualClock();
    const sent: { at: number; texts: string[] }[] = [];
    const buffer = createUtteranceBuffer({ clock, silenceMs: () => 1500, run: async (b) => void sent.push({ at: clock.now(), texts: b.map((x) => x.text) }) });

    buffer.push(u("1", "短い"));
    buffer.schedule();
    advanceTo(5499);
    expect(sent).toEqual([]);
    advanceTo(5500);
    expect(sent).toEqual([{ at: 5500, texts: ["短い"] }]);

    // Text keeps coming every second: the buffer goes once it is 12 s old.
    for (let t = 6000; t <= 18000; t += 1000) {
      advanceTo(t);
      buffer.push(u(`k${t}`, t < 12000 ? "予算の見直しについて話します" : "次は採用計画について話します", t < 12000 ? "t1" : "t2"));
      buffer.schedule();
    }
    await buffer.idle();
    expect(sent.slice(1).map((s) => [s.at, s.texts.length])).toEqual([
      [18000, 6],
      [18000, 7],
    ]);
    expect(buffer.replaceWaiting("k6000", "x")).toBe(false);
  });

  it("starts a flush's batches only once the flush in flight is placed, and resolves after its own", async () => {
    const { clock } = manualClock();
    const events: string[] = [];
    const answers: (() => void)[] = [];
    const run = (b: readonly BufferedUtterance[]) => {
      events.push(`start ${b[0].text}`);
      return new Promise<void>((resolve) => answers.push(() => (events.push(`end ${b[0].text}`), resolve())));
    };
    const buffer = createUtteranceBuffer({ clock, silenceMs: () => 3000, run });
    buffer.push(u("1", "一つ目"));
    const first = buffer.flush();
    buffer.push(u("2", "二つ目"));
    let secondDone = false;
    const second = buffer.flush().then(() => void (secondDone = true));
    const nothingNew = buffer.flush();
    await Promise.resolve();
    expect(events).toEqual(["start 一つ目"]);
    answers.shift()!();
    await first;
    await vi.waitFor(() => expect(events).toEqual(["start 一つ目", "end 一つ目", "start 二つ目"]));
    expect(secondDone).toBe(false);
    answers.shift()!();
    await Promise.all([second, nothingNew]);
    expect(secondDone).toBe(true);
    expect(events.at(-1)).toBe("end 二つ目");
  });
});
