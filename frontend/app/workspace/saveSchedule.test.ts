import { beforeEach, describe, expect, it } from "vitest";
import { createManualClock, type ManualClock } from "../../test/manualClock";
import { createSaveSchedule, FILE_CEILING_MS, type SaveSchedule } from "./saveSchedule";

let files: number[];
let snapshots: number[];
let retries: number[];
let schedule: SaveSchedule;
let clock: ManualClock;

beforeEach(() => {
  clock = createManualClock(0);
  files = [];
  snapshots = [];
  retries = [];
  schedule = createSaveSchedule(clock, {
    snapshot: () => snapshots.push(clock.now()),
    file: () => files.push(clock.now()),
    retry: () => retries.push(clock.now()),
  });
});

/** A change every `gapMs` until `untilMs`. */
function changes(gapMs: number, untilMs: number) {
  for (let t = clock.now(); t < untilMs; t += gapMs) {
    schedule.changed(true);
    clock.advance(gapMs);
  }
}

describe("the save schedule", () => {
  it("writes once, 800 ms after the last of a burst, and stores the snapshot 200 ms after it", () => {
    changes(150, 1500);
    clock.advance(2000);
    expect(files).toEqual([1500 - 150 + 800]);
    expect(snapshots).toEqual([1500 - 150 + 200]);
  });

  it.each([100, 700])("writes at least every 5 s while changes come every %i ms", (gap) => {
    changes(gap, 30_000);
    expect(files.length).toBeGreaterThanOrEqual(6);
    const gaps = files.map((t, i) => t - (files[i - 1] ?? 0));
    expect(Math.max(...gaps)).toBeLessThanOrEqual(FILE_CEILING_MS + gap);
    expect(Math.max(...gaps)).toBeLessThan(5_000 + gap);
  });

  it("writes nothing to the file while no vault folder is open, and cancelling says whether a write waited", () => {
    schedule.changed(false);
    expect(schedule.cancel()).toBe(false);
    schedule.changed(true);
    expect(schedule.cancel()).toBe(true);
    clock.advance(10_000);
    expect(files).toEqual([]);
  });

  it("retries once per request every few seconds, until told to stop", () => {
    schedule.retryLater();
    schedule.retryLater();
    clock.advance(3_000);
    expect(retries).toEqual([3_000]);
    schedule.retryLater();
    schedule.stopRetrying();
    clock.advance(10_000);
    expect(retries).toEqual([3_000]);
  });
});
