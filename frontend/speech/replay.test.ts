import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { replayTimedSegments, type ReplayHost } from "./replay";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function host() {
  const log: string[] = [];
  const start = Date.now();
  const h: ReplayHost = {
    beginReplay: () => void log.push("begin"),
    commitUtterance: (id, text) => void log.push(`${Date.now() - start} ${id} ${text}`),
    endReplay: () => void log.push("end"),
  };
  return { h, log };
}

const segments = [
  { t0Ms: 50, text: "最初" },
  { t0Ms: 1000, text: "次" },
  { nope: true },
  { t0Ms: 2500, text: "最後" },
];

it("feeds each segment 100 ms before its start time, then ends", async () => {
  const { h, log } = host();
  const done = replayTimedSegments(segments, {}, h);
  await vi.advanceTimersByTimeAsync(3000);
  await done;
  expect(log).toEqual(["begin", "0 audio-50 最初", "900 audio-1000 次", "2400 audio-2500 最後", "end"]);
});

it("without realtime feeds everything at once; an empty list does nothing", async () => {
  const { h, log } = host();
  await replayTimedSegments(segments, { realtime: false }, h);
  expect(log).toEqual(["begin", "0 audio-50 最初", "0 audio-1000 次", "0 audio-2500 最後", "end"]);
  const empty = host();
  await replayTimedSegments([], {}, empty.h);
  await replayTimedSegments("nonsense", {}, empty.h);
  expect(empty.log).toEqual([]);
});
