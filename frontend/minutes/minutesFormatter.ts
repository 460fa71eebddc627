// The live formatting of one minutes board: realtime passes over new segments while
// recording, an occasional review of the whole document, and the final polish on
// stop. A plain object with its own timers; the React hook only hosts it.
import { isAiEnabled, loadAiConfig, type AiConfig } from "../ai/aiConfig";
import { isNoAnswer, messageOf } from "../ai/http";
import { runMinutesCall, type MinutesStep } from "../ai/minutesCall";
import {
  isOnDeviceRefusal,
  MINUTES_REFUSAL_TEXTS,
  parseMinutesOps,
  polishUserText,
  realtimeUserText,
  reviewUserText,
  type MinutesOperation,
} from "../ai/minutesPrompts";
import { useBoardStore } from "../session/boardStore";
import { cutTail, cutText } from "../model/textCut";
import type { BoardSnapshot, RawSegment } from "../model/types";
import { applyMinutesOps } from "./applyMinutesOps";
import { cleanMinutesText } from "./cleanMinutesText";
import { segmentLine, unformattedSegments } from "./normalizeSegment";

export const PASS_DELAY_MS = 4000;
export const PASS_BATCH = 3;
export const PASS_GAP_MS = 6000;
export const TAIL_CHARS = 1500;
export const PARSE_FAILED_CHARS = 120;
export const MAX_FAILURES = 3;
export const REVIEW_EVERY_PASSES = 5;
export const REVIEW_GAP_MS = 30000;
export const REVIEW_MIN_CHARS = 200;
export const POLISH_WAIT_STEP_MS = 200;
export const POLISH_WAIT_STEPS = 30;
export const BANNER_MS = 5000;

export const AI_OFF_TEXT = "AI が未設定またはオフです";
export const STOPPED_AFTER_ERRORS = "リアルタイム整形を停止しました。録音停止後に最終整形を実行します。";
export const STOPPED_NO_REPLY = "AI が応答していません。録音停止後の最終整形に切替。";
export const STOPPED_REPEATING = "AI が同じ内容を繰り返しています。録音停止後の最終整形に切替。";
export const POLISH_FAILED = "最終整形に失敗しました";
export const POLISH_APPLIED = "最終整形を適用しました";
export const POLISH_DISCARDED = "最終整形を破棄しました";
export const NO_REPLACE_OP = "no replaceFull op in response";
export const UNREACHABLE_REALTIME = "AI エンジンに接続できませんでした。話した内容はそのまま残し、次の発言で整形を再試行します。";
export const UNREACHABLE_POLISH = "AI エンジンに接続できませんでした。話した内容は整形せずにそのまま残します。";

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

type Failure = "error" | "empty" | "rejected";

const STOP_TEXTS: Record<Failure, string> = {
  error: STOPPED_AFTER_ERRORS,
  empty: STOPPED_NO_REPLY,
  rejected: STOPPED_REPEATING,
};

/** The end of the minutes that travels with a realtime pass. */
export function recentMarkdownTail(minutes: string): string {
  return cutTail(minutes, TAIL_CHARS);
}

/** The banner text for a reply that does not parse: its start, never half an emoji. */
export function parseFailedText(reply: string): string {
  return "JSON parse failed: " + cutText(reply, PARSE_FAILED_CHARS);
}

/** Level-2 heading lines of the minutes, trimmed, in order. */
export function topHeadings(markdown: string): string[] {
  return markdown
    .split("\n")
    .filter((line) => /^##\s/.test(line))
    .map((line) => line.trim());
}

/**
 * The banner text of a failed call. When nothing answered (no connection, time-out) the
 * request facility's own text says nothing to the user; a service that answered keeps its error.
 */
export function callErrorText(provider: string, step: "realtime" | "polish", e: unknown): string {
  const message = messageOf(e);
  if (isOnDeviceRefusal(provider, message)) return MINUTES_REFUSAL_TEXTS[step];
  if (isNoAnswer(e)) return step === "realtime" ? UNREACHABLE_REALTIME : UNREACHABLE_POLISH;
  return message;
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export function createMinutesFormatter(deps: FormatterDeps): MinutesFormatter {
  const call = deps.call ?? runMinutesCall;
  const aiConfig = deps.aiConfig ?? loadAiConfig;
  const aiEnabled = deps.aiEnabled ?? isAiEnabled;
  const now = deps.now ?? Date.now;
  const { boardId } = deps;

  let view: FormatterView = { formatterState: "idle", formatterBanner: null, pendingPolish: null };
  const listeners = new Set<() => void>();
  const patch = (p: Partial<FormatterView>) => {
    view = { ...view, ...p };
    for (const l of listeners) l();
  };
  const setState = (formatterState: FormatterState) => patch({ formatterState });
  const bannerTimers = new Set<ReturnType<typeof setTimeout>>();
  const showBanner = (kind: FormatterBanner["kind"], message: string) => {
    patch({ formatterBanner: { kind, message } });
    // Every banner clears the area after its time, a newer one included.
    const t = setTimeout(() => {
      bannerTimers.delete(t);
      patch({ formatterBanner: null });
    }, BANNER_MS);
    bannerTimers.add(t);
  };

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
    const config = configOrNull();
    let ops: MinutesOperation[] | null = null;
    let error: string | null = null;
    if (!config) error = AI_OFF_TEXT;
    else {
      try {
        const reply = await call(config, "realtime", userText);
        ops = parseMinutesOps(reply);
        if (ops === null) error = parseFailedText(reply);
      } catch (e) {
        error = callErrorText(config.provider, "realtime", e);
      }
    }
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
        useBoardStore.getState().updateTranscript(boardId, {
          lastFormattedRawId: segments[segments.length - 1].segment.id,
          lastFormattedAt: now(),
        });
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
    const config = configOrNull();
    let proposal: string | null = null;
    let error = "";
    if (!config) error = AI_OFF_TEXT;
    else {
      try {
        const reply = await call(config, "polish", polishUserText(minutes, segments.map((s) => s.text).join(" ")));
        const ops = parseMinutesOps(reply);
        const op = ops?.find((o) => o.type === "replaceFull" && o.markdown.trim() !== "");
        if (ops === null) error = parseFailedText(reply);
        else if (!op) error = NO_REPLACE_OP;
        else proposal = cleanMinutesText(op.markdown);
      } catch (e) {
        error = callErrorText(config.provider, "polish", e);
      }
    }
    if (generation !== polishGeneration) return;
    if (proposal === null) {
      setState("idle");
      showBanner("error", error || POLISH_FAILED);
      return;
    }
    const proposedMarkdown = proposal;
    let open = true;
    const close = () => {
      const wasOpen = open && view.pendingPolish === pending;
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
    getView: () => view,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    startRecording() {
      if (disposed || recording) return;
      polishGeneration++;
      if (view.formatterState === "polishing") setState("idle");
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
      for (const t of bannerTimers) clearTimeout(t);
      bannerTimers.clear();
      listeners.clear();
    },
  };
}
