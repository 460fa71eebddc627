// The shared set-up of the minutes formatter's tests: a board in the store, a model client whose
// calls stay open until the test answers them, and the editor's callbacks as the store sees them.
import { afterEach, beforeEach, vi } from "vitest";
import type { AiConfig } from "../../ai/aiConfig";
import type { MinutesStep } from "../../ai/minutesCall";
import { emptySnapshot } from "../../model/boards";
import { resetBoardStore, useBoardStore } from "../../session/boardStore";
import type { RawSegment } from "../../model/types";
import { createMinutesFormatter, type MinutesFormatter } from "../minutesFormatter";

export const BOARD = "board-1-abcde";
export const CONFIG: AiConfig = { provider: "ollama", model: "m", apiKey: "" };

interface Call {
  step: MinutesStep;
  user: Record<string, unknown>;
  resolve(reply: string): void;
  reject(e: Error): void;
}

/** A minutes client whose calls stay open until the test answers them. */
export function fakeClient() {
  const calls: Call[] = [];
  const call = (_c: AiConfig, step: MinutesStep, userText: string) =>
    new Promise<string>((resolve, reject) => calls.push({ step, user: JSON.parse(userText), resolve, reject }));
  return { calls, call };
}

export const ops = (...list: { type: string; markdown: string }[]) => JSON.stringify({ operations: list });
export const append = (markdown: string) => ops({ type: "append", markdown });

/** Segments made so far; the last one has id `u-${segmentCount}`. */
export let segmentCount = 0;
export function segment(text: string): RawSegment {
  segmentCount++;
  return { id: `u-${segmentCount}`, startMs: 0, endMs: 0, text, speakerId: "", finalized: true, createdAt: 0 };
}
export const speak = (...texts: string[]) => {
  for (const t of texts) useBoardStore.getState().appendRawSegment(BOARD, segment(t));
};
export const minutes = () => useBoardStore.getState().snapshots[BOARD]?.transcript?.markdown ?? "";
export const transcript = () => useBoardStore.getState().snapshots[BOARD]?.transcript;

/** The editor's callbacks as far as the store sees them; `raw` is the raw text shown. */
export function editor() {
  const raw: string[] = [];
  return {
    raw,
    callbacks: {
      applyFn(markdown: string, isAppend: boolean) {
        const cur = minutes();
        const next = !isAppend ? markdown : cur === "" ? markdown : cur.endsWith("\n") ? cur + markdown : `${cur}\n${markdown}`;
        useBoardStore.getState().updateTranscriptMarkdown(BOARD, next);
        // As in the editor: applied text takes the place of all the raw text shown.
        raw.length = 0;
      },
      appendRawFn: (t: string) => raw.push(t),
    },
  };
}

export const flush = () => vi.advanceTimersByTimeAsync(0);

export let client: ReturnType<typeof fakeClient>;
export let ed: ReturnType<typeof editor>;
let aiOn: boolean;
export let f: MinutesFormatter;

/** Turns the AI off for the formatter under test. */
export function turnAiOff(): void {
  aiOn = false;
}

/** A fresh board, client, editor and formatter for each test of the file that calls it. */
export function setUpFormatterTests(): void {
  beforeEach(() => {
    vi.useFakeTimers({ now: 1_000_000 });
    resetBoardStore();
    useBoardStore.setState({ snapshots: { [BOARD]: emptySnapshot() }, activeBoardId: BOARD });
    client = fakeClient();
    ed = editor();
    aiOn = true;
    f = createMinutesFormatter({ boardId: BOARD, callbacks: () => ed.callbacks, call: client.call, aiConfig: () => CONFIG, aiEnabled: () => aiOn });
  });

  afterEach(() => {
    f.dispose();
    vi.useRealTimers();
  });
}
