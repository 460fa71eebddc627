import { describe, expect, it } from "vitest";
import { CaptureBuffer, MAX_WINDOW_SAMPLES } from "./captureBuffer";

const frame = (value: number, n = 4096) => ({ samples: new Float32Array(n).fill(value), level: value, at: 0 });

describe("CaptureBuffer", () => {
  it("holds no more than a window beyond the committed position", () => {
    const b = new CaptureBuffer();
    for (let i = 0; i < 200; i++) b.push(frame(i));
    expect(b.total).toBe(200 * 4096);
    expect(b.heldSamples).toBeLessThanOrEqual(MAX_WINDOW_SAMPLES + 4096);
    const w = b.window();
    expect(w.samples).toHaveLength(MAX_WINDOW_SAMPLES);
    expect(w.samples.at(-1)).toBe(199);
    expect(w.end).toBe(b.total);
  });

  it("commits everything, then windows only what comes after; consuming keeps later frames", () => {
    const b = new CaptureBuffer();
    for (let i = 0; i < 5; i++) b.push(frame(i));
    b.commitAll();
    expect(b.window().samples).toHaveLength(0);
    b.push(frame(5));
    b.push(frame(6));
    expect(Array.from(new Set(b.window().samples))).toEqual([5, 6]);
    const end = b.window().end;
    b.push(frame(7));
    b.consumeUpTo(end);
    expect(b.frameList.map((f) => f.level)).toEqual([7]);
    expect(b.window().samples).toHaveLength(4096);
  });
});
