// Captured 16 kHz frames with positions counted over everything captured since the last start,
// so frames can be dropped at the front without moving the committed position.

import { CAPTURE_SAMPLE_RATE } from "../platform/audioCapture";

export const SAMPLE_RATE = CAPTURE_SAMPLE_RATE;
/** A call never carries more than 30 s. */
export const MAX_WINDOW_SAMPLES = 30 * SAMPLE_RATE;

export interface CapturedFrame {
  samples: Float32Array;
  level: number;
  /** Wall-clock ms when it arrived. */
  at: number;
}

export interface SampleWindow {
  samples: Float32Array;
  /** Position just after the window's last sample. */
  end: number;
}

export class CaptureBuffer {
  private frames: CapturedFrame[] = [];
  /** Position of the first kept sample. */
  private base = 0;
  private length = 0;
  /** Where the next window may begin. */
  committed = 0;

  get total(): number {
    return this.base + this.length;
  }

  get frameList(): readonly CapturedFrame[] {
    return this.frames;
  }

  /** Samples held now (bounded by the window limit beyond the committed position). */
  get heldSamples(): number {
    return this.length;
  }

  clear(): void {
    this.frames = [];
    this.base = 0;
    this.length = 0;
    this.committed = 0;
  }

  /** Appends a frame and forgets frames that no window can reach any more. */
  push(frame: CapturedFrame): void {
    this.frames.push(frame);
    this.length += frame.samples.length;
    this.dropBefore(this.windowBegin());
  }

  /** Everything so far counts as done. */
  commitAll(): void {
    this.committed = this.total;
  }

  windowBegin(): number {
    return Math.max(this.committed, this.total - MAX_WINDOW_SAMPLES);
  }

  /** The samples from the window's begin to the end (at most 30 s). */
  window(): SampleWindow {
    const begin = this.windowBegin();
    const out = new Float32Array(this.total - begin);
    let pos = this.base;
    let written = 0;
    for (const frame of this.frames) {
      const next = pos + frame.samples.length;
      if (next > begin) {
        const from = Math.max(0, begin - pos);
        out.set(frame.samples.subarray(from), written);
        written += frame.samples.length - from;
      }
      pos = next;
    }
    return { samples: out, end: this.total };
  }

  /** Drops every whole frame that ends at or before `position`, and commits up to it. */
  consumeUpTo(position: number): void {
    this.committed = Math.max(this.committed, position);
    this.dropBefore(position);
  }

  private dropBefore(position: number): void {
    let drop = 0;
    let pos = this.base;
    while (drop < this.frames.length && pos + this.frames[drop].samples.length <= position) {
      pos += this.frames[drop].samples.length;
      drop++;
    }
    if (drop === 0) return;
    this.frames = this.frames.slice(drop);
    this.length -= pos - this.base;
    this.base = pos;
  }
}
