// Replays timed segments into the live pipeline as if they had been spoken (development test hook).

export interface TimedSegment {
  t0Ms: number;
  text: string;
}

export interface ReplayOptions {
  /** Only an explicit false feeds the segments without waiting. */
  realtime?: boolean;
}

/** What the pipeline does around a replay. */
export interface ReplayHost {
  /** Resets the recording state as for a fresh recording, without starting an engine. */
  beginReplay(): void | Promise<void>;
  /** Hands one text to the pipeline as a final utterance. */
  commitUtterance(id: string, text: string): void | Promise<void>;
  /** Back to idle; flushes the utterance buffer unless the board is a minutes board. */
  endReplay(): void | Promise<void>;
}

/** Segments with a finite `t0Ms` and a text; anything else is left out. */
export function toTimedSegments(value: unknown): TimedSegment[] {
  if (!Array.isArray(value)) return [];
  const out: TimedSegment[] = [];
  for (const item of value) {
    if (!item || typeof item !== "object") continue;
    const { t0Ms, text } = item as Record<string, unknown>;
    if (typeof t0Ms === "number" && Number.isFinite(t0Ms) && typeof text === "string") out.push({ t0Ms, text });
  }
  return out;
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Each segment is fed 100 ms before its start time after the replay began, in list order. */
export async function replayTimedSegments(segments: unknown, options: ReplayOptions, host: ReplayHost): Promise<void> {
  const list = toTimedSegments(segments);
  if (list.length === 0) return;
  await host.beginReplay();
  const began = Date.now();
  const realtime = options?.realtime !== false;
  for (const segment of list) {
    // Each segment in a task of its own, as an engine's results arrive: a replay running late
    // does not feed its backlog to the page in one go.
    if (realtime) await sleep(Math.max(0, began + segment.t0Ms - 100 - Date.now()));
    await host.commitUtterance(`audio-${segment.t0Ms}`, segment.text);
  }
  await host.endReplay();
}
