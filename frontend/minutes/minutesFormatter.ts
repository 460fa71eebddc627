// The live formatting of one minutes board: realtime passes over new segments while
// recording, an occasional review of the whole document, and the final polish on
// stop. A plain object with its own timers; the React hook only hosts it.
import { isAiEnabled, loadAiConfig, type AiConfig } from "../ai/aiConfig";
import { runMinutesCall, type MinutesStep } from "../ai/minutesCall";
import { parseMinutesOps, realtimeUserText, reviewUserText } from "../ai/minutesPrompts";
import { useBoardStore } from "../session/boardStore";
import type { BoardSnapshot, RawSegment } from "../model/types";
import { applyMinutesOps } from "./applyMinutesOps";
import { polishProposal, realtimeOps } from "./formatterCalls";
import {
  MAX_FAILURES,
  PASS_BATCH,
  PASS_DELAY_MS,
  PASS_GAP_MS,
  POLISH_APPLIED,
  POLISH_DISCARDED,
  POLISH_FAILED,
  POLISH_WAIT_STEP_MS,
  POLISH_WAIT_STEPS,
  recentMarkdownTail,
  REVIEW_EVERY_PASSES,
  REVIEW_GAP_MS,
  REVIEW_MIN_CHARS,
  STOP_TEXTS,
  topHeadings,
  type Failure,
} from "./formatterRules";
import { createViewEmitter } from "./formatterView";
import { segmentLine, unformattedSegments } from "./normalizeSegment";
import { segmentsAfter } from "../model/unformattedRaw";

export type FormatterState = "idle" | "running" | "reviewing" | "polishing";

export interface FormatterBanner {
  kind: "error" | "success";
  message: string;
}

export interface PendingPolish {
  proposedMarkdown: string;
  accept(): void;
  reject(): void;
}

export interface FormatterView {
  formatterState: FormatterState;
  formatterBanner: FormatterBanner | null;
  pendingPolish: PendingPolish | null;
}

/** What the editor offers the formatter; both change the minutes only through the editor. */
export interface MinutesEditorCallbacks {
  /** Append: the text goes at the end after the interim and raw regions are removed; else it becomes the whole document. */
  applyFn(markdown: string, append: boolean): void;
  /** Shows one unformatted segment at the end as raw text. */
  appendRawFn(text: string): void;
}

export type MinutesCall = (config: AiConfig, step: MinutesStep, userText: string) => Promise<string>;

export interface FormatterDeps {
  boardId: string;
  callbacks: () => MinutesEditorCallbacks;
  /** The model client; tests pass a fake one. */
  call?: MinutesCall;
  /** The configuration, or null when there is none. */
  aiConfig?: () => AiConfig | null;
  aiEnabled?: () => boolean;
  now?: () => number;
}

export interface MinutesFormatter {
  getView(): FormatterView;
  subscribe(listener: () => void): () => void;
  startRecording(): void;
  stopRecording(): void;
  dispose(): void;
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

// eslint-disable-next-line max-lines-per-function -- one closure owning the recording state machine (passes, review, polish) and its timers
export function createMinutesFormatter(deps: FormatterDeps): MinutesFormatter {
  const call = deps.call ?? runMinutesCall;
  const aiConfig = deps.aiConfig ?? loadAiConfig;
  const aiEnabled = deps.aiEnabled ?? isAiEnabled;
  const now = deps.now ?? Date.now;
  const { boardId } = deps;

  const shown = createViewEmitter();
  const { patch, setState, showBanner } = shown;

  // Working memory of the view.
  let disposed = false;
  let recording = false;
  let passInFlight = false;
  let reviewInFlight = false;
  let stopped = false;
  let lastPassEnd = Number.NEGATIVE_INFINITY;
  let requestCount = 0;
  let failures = 0;
  let passesSinceReview = 0;
  let lastReviewAt = 0;
  let handedOver = 0;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let unsubscribe: (() => void) | null = null;
  // Bumped by each stop, start and dispose: a polish that returns into another generation is dropped.
  let polishGeneration = 0;

  const snapshot = (): BoardSnapshot | undefined => useBoardStore.getState().snapshots[boardId];
  const rawOf = (s: BoardSnapshot | undefined): RawSegment[] => s?.rawSegments ?? [];
  const minutesOf = (s: BoardSnapshot | undefined): string => s?.transcript?.markdown ?? "";
  const finalizedCount = (s: BoardSnapshot | undefined) => rawOf(s).filter((r) => r.finalized).length;
  const configOrNull = (): AiConfig | null => (aiEnabled() ? aiConfig() : null);

  const cancelTimer = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  const pendingSegments = () => rawOf(snapshot()).length - requestCount;

  const schedule = () => {
    if (!recording || disposed) return;
    cancelTimer();
    if (pendingSegments() >= PASS_BATCH) {
      tryStartPass();
      return;
    }
    timer = setTimeout(() => {
      timer = null;
      if (pendingSegments() > 0) tryStartPass();
    }, PASS_DELAY_MS);
  };

  const tryStartPass = () => {
    if (!recording || disposed || passInFlight || stopped) return;
    const wait = lastPassEnd + PASS_GAP_MS - now();
    if (wait > 0) {
      // Too soon after the last pass: come back when the gap is over, so segments
      // that arrived meanwhile are formatted during the meeting.
      cancelTimer();
      timer = setTimeout(() => {
        timer = null;
        if (pendingSegments() > 0) tryStartPass();
      }, wait);
      return;
    }
    void runPass();
  };

  // Applying formatted text removes the whole raw region from the editor: what no formatting has
  // reached yet (segments that came in during the call, or whose text did not land) is shown again.
  const reshowUnformatted = () => {
    const snap = snapshot();
    const shownSoFar = rawOf(snap).filter((r) => r.finalized).slice(0, handedOver);
    const { appendRawFn } = deps.callbacks();
    for (const seg of segmentsAfter(shownSoFar, snap?.transcript?.lastFormattedRawId ?? null)) appendRawFn(seg.text);
  };

  const countFailure = (kind: Failure) => {
    failures++;
    if (failures >= MAX_FAILURES && !stopped) {
      stopped = true;
      cancelTimer();
      showBanner("error", STOP_TEXTS[kind]);
    }
  };

  const runPass = async () => {
    const snap = snapshot();
    const raw = rawOf(snap);
    const minutes = minutesOf(snap);
    const segments = unformattedSegments(raw, snap?.transcript?.lastFormattedRawId ?? null);
    // Nothing new to format: a call could only repeat what is there.
    if (segments.length === 0) {
      requestCount = raw.length;
      return;
    }
    passInFlight = true;
    setState("running");
    const tail = recentMarkdownTail(minutes);
    const userText = realtimeUserText(
      tail,
      segments.map((s) => segmentLine(s.segment, s.text)).join("\n"),
      topHeadings(minutes),
    );
    const { ops, error } = await realtimeOps(call, configOrNull(), userText);
    passInFlight = false;
    if (disposed) return;
    lastPassEnd = now();
    requestCount = raw.length;
    if (error !== null) {
      showBanner("error", error);
      countFailure("error");
    } else if (!ops || ops.length === 0) {
      countFailure("empty");
    } else {
      const result = applyMinutesOps(ops, minutes, deps.callbacks().applyFn, { sawWholeMinutes: tail.length === minutes.length });
      if (result.applied.length === 0) countFailure("rejected");
      else {
        failures = 0;
        passesSinceReview++;
        // Text of the reply that was refused may have held some of what was said: then none of
        // the pass's segments count as formatted, and they stay raw.
        if (result.lost.length === 0) {
          useBoardStore.getState().updateTranscript(boardId, {
            lastFormattedRawId: segments[segments.length - 1].segment.id,
            lastFormattedAt: now(),
          });
        }
        reshowUnformatted();
      }
    }
    setState("idle");
    if (passesSinceReview >= REVIEW_EVERY_PASSES && now() - lastReviewAt >= REVIEW_GAP_MS && !reviewInFlight) {
      passesSinceReview = 0;
      void runReview();
    }
    // Segments that came in during the pass get their own pass.
    if (pendingSegments() > 0) schedule();
  };

  const runReview = async () => {
    if (reviewInFlight || passInFlight) return;
    const minutes = minutesOf(snapshot());
    if (minutes.trim() === "" || minutes.length < REVIEW_MIN_CHARS) return;
    reviewInFlight = true;
    setState("reviewing");
    try {
      const config = configOrNull();
      if (!config) {
        lastReviewAt = now();
        return;
      }
      let reply: string;
      try {
        reply = await call(config, "review", reviewUserText(minutes));
      } finally {
        lastReviewAt = now();
      }
      if (disposed) return;
      const op = parseMinutesOps(reply)?.find((o) => o.type === "replaceFull");
      if (!op || op.markdown.trim() === "") return;
      const ratio = op.markdown.length / minutes.length;
      if (ratio < 0.5 || ratio > 2) return;
      // A pass or an edit while the review ran wins over it.
      if (minutesOf(snapshot()) !== minutes) return;
      deps.callbacks().applyFn(op.markdown, false);
      reshowUnformatted();
    } catch {
      // A failed review leaves the minutes as they are, without a banner.
    } finally {
      reviewInFlight = false;
      if (!disposed) setState("idle");
    }
  };

  const runPolish = async (generation: number) => {
    const first = snapshot();
    if (minutesOf(first).trim() === "" && rawOf(first).length === 0) return;
    setState("polishing");
    for (let i = 0; i < POLISH_WAIT_STEPS && passInFlight; i++) await sleep(POLISH_WAIT_STEP_MS);
    if (generation !== polishGeneration) return;
    // Read after the wait, so a pass that just ended is part of what gets polished.
    const snap = snapshot();
    const raw = rawOf(snap);
    const minutes = minutesOf(snap);
    const lastRawAtStop = raw.length > 0 ? raw[raw.length - 1].id : null;
    const segments = unformattedSegments(raw, snap?.transcript?.lastFormattedRawId ?? null);
    const unformatted = segments.map((s) => s.text).join(" ");
    const { proposal, error } = await polishProposal(call, configOrNull(), minutes, unformatted);
    if (generation !== polishGeneration) return;
    if (proposal === null) {
      setState("idle");
      showBanner("error", error || POLISH_FAILED);
      return;
    }
    const proposedMarkdown = proposal;
    let open = true;
    const close = () => {
      const wasOpen = open && shown.get().pendingPolish === pending;
      open = false;
      if (wasOpen) patch({ pendingPolish: null });
      return wasOpen;
    };
    const pending: PendingPolish = {
      proposedMarkdown,
      accept() {
        if (!close() || disposed) return;
        deps.callbacks().applyFn(proposedMarkdown, false);
        if (lastRawAtStop !== null) {
          useBoardStore.getState().updateTranscript(boardId, { lastFormattedRawId: lastRawAtStop, lastFormattedAt: now() });
        }
        reshowUnformatted();
        showBanner("success", POLISH_APPLIED);
      },
      reject() {
        if (!close() || disposed) return;
        showBanner("success", POLISH_DISCARDED);
      },
    };
    patch({ formatterState: "idle", pendingPolish: pending });
  };

  const onStoreChange = () => {
    if (!recording || disposed) return;
    const s = snapshot();
    if (!s) return;
    const finals = rawOf(s).filter((r) => r.finalized);
    if (finals.length > handedOver) {
      const fresh = finals.slice(handedOver);
      handedOver = finals.length;
      const { appendRawFn } = deps.callbacks();
      for (const seg of fresh) appendRawFn(seg.text);
    }
    if (pendingSegments() > 0) schedule();
  };

  return {
    getView: shown.get,
    subscribe: shown.subscribe,
    startRecording() {
      if (disposed || recording) return;
      polishGeneration++;
      if (shown.get().formatterState === "polishing") setState("idle");
      const s = snapshot();
      recording = true;
      handedOver = finalizedCount(s);
      requestCount = rawOf(s).length;
      failures = 0;
      passesSinceReview = 0;
      lastReviewAt = 0;
      stopped = false;
      unsubscribe = useBoardStore.subscribe(onStoreChange);
    },
    stopRecording() {
      if (disposed || !recording) return;
      recording = false;
      cancelTimer();
      unsubscribe?.();
      unsubscribe = null;
      const generation = ++polishGeneration;
      void runPolish(generation).catch(() => {
        if (generation === polishGeneration) {
          setState("idle");
          showBanner("error", POLISH_FAILED);
        }
      });
    },
    dispose() {
      disposed = true;
      recording = false;
      polishGeneration++;
      cancelTimer();
      unsubscribe?.();
      unsubscribe = null;
      shown.dispose();
    },
  };
}
