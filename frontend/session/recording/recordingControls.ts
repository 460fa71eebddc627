// A recording's start, stop, reset and replay, and the closing steps after a stop:
// the topic collapses, the summary shows and a default-named board gets a title.
import type { BoardTitle } from "../../ai/boardTitle";
import { replayTimedSegments as replaySegments, type ReplayOptions } from "../../speech/replay";
import { useBoardStore } from "../boardStore";
import { commitUtterance, resetTracking, sinkOf, type Recording } from "./recording";
import { DEFAULT_BOARD_NAME_PATTERN, titleLabels } from "./stopLabels";
import { SILENCE_CHECK_INTERVAL_MS } from "./topicTracker";
import type { PipelineView, RecordingState, StopOptions } from "./types";

export const RESET_CONFIRM_MESSAGE = "このボードのセッションをリセットしますか？\nノードとログがすべて消去されます。";
export const TOPIC_COLLAPSE_AFTER_STOP_MS = 800;
export const STOP_SUMMARY_AFTER_STOP_MS = 900;
export const TITLE_AFTER_STOP_MS = 2500;
/** How long a minutes board waits after a stop for the engine's last final. */
export const FINAL_AFTER_STOP_MAX_MS = 10_000;
export const NO_ENGINE_TEXT = "音声エンジンを読み込めませんでした";

export type TitleSuggester = (labels: readonly string[]) => Promise<BoardTitle | null>;

/** An error's message, a text unchanged, anything else as JSON text. */
export function startErrorText(e: unknown): string {
  if (typeof e === "string") return e;
  if (e instanceof Error) return e.message;
  try {
    return JSON.stringify(e) ?? String(e);
  } catch {
    return String(e);
  }
}

function activeBoard() {
  const s = useBoardStore.getState();
  return s.boards.find((b) => b.id === s.activeBoardId);
}

export function setRecordingState(r: Recording, state: RecordingState, extra: Partial<PipelineView> = {}): void {
  r.view.patch({ recordingState: state, ...extra });
  if (state === "recording" && !r.silenceRunning) {
    r.silenceRunning = true;
    r.silence.every(SILENCE_CHECK_INTERVAL_MS, () => {
      const label = r.topics.silencePromptDue(r.clock.now());
      if (label !== null) r.deps.params().onSilencePrompt?.(label);
    });
  } else if (state !== "recording" && r.silenceRunning) {
    r.silence.clear();
    r.silenceRunning = false;
  }
}

export function engineError(r: Recording, text: string): void {
  setRecordingState(r, "error", { errorMsg: text });
  sinkOf(r).clearLive();
}

export async function start(r: Recording): Promise<void> {
  setRecordingState(r, "recording", { errorMsg: null, finalAfterStop: false });
  r.startedAt = r.clock.now();
  resetTracking(r);
  const engine = r.deps.engine();
  try {
    if (!engine) throw new Error(NO_ENGINE_TEXT);
    await engine.start();
  } catch (e) {
    setRecordingState(r, "error", { errorMsg: startErrorText(e) });
  }
}

function requestTitle(r: Recording, suggestTitle: TitleSuggester, boardId: string): void {
  const board = useBoardStore.getState().boards.find((b) => b.id === boardId);
  if (!board || useBoardStore.getState().activeBoardId !== boardId) return;
  const askedName = board.name;
  if (!DEFAULT_BOARD_NAME_PATTERN.test(askedName)) return;
  const labels = titleLabels(r.deps.boardNodes());
  if (labels.length < 2) return;
  void suggestTitle(labels)
    .then((answer) => {
      if (!answer) return;
      const s = useBoardStore.getState();
      // A switch or a rename by the user while the model answered wins over the suggestion.
      if (s.activeBoardId !== boardId) return;
      if (s.boards.find((b) => b.id === boardId)?.name !== askedName) return;
      s.renameBoard(boardId, answer.title);
      s.setBoardEmoji(boardId, answer.emoji);
      r.deps.params().onBoardTitleSuggested?.(answer.title, answer.emoji);
    })
    .catch(() => {});
}

/** A minutes board's formatting waits for the engine's last final after a stop (the words spoken
 *  up to the stop), for at most `FINAL_AFTER_STOP_MAX_MS`. */
function awaitLastFinal(r: Recording, drained: Promise<void> | void): void {
  r.view.patch({ finalAfterStop: true });
  let done = false;
  const end = () => {
    if (done) return;
    done = true;
    if (r.view.get().recordingState !== "recording") r.view.patch({ finalAfterStop: false });
  };
  r.afterStop.later(FINAL_AFTER_STOP_MAX_MS, end);
  void Promise.resolve(drained).then(end, end);
}

export function stop(r: Recording, suggestTitle: TitleSuggester, options: StopOptions = {}): void {
  const drained = r.deps.engine()?.stop();
  setRecordingState(r, "idle", { interimText: "" });
  const sink = sinkOf(r);
  sink.clearLive();
  r.longestInterim.clear();
  if (sink.wholeFinals) awaitLastFinal(r, drained);
  if (!sink.usesGraph) return;
  void r.buffer.flushNow();
  r.afterStop.later(TOPIC_COLLAPSE_AFTER_STOP_MS, () => r.topics.collapseOnStop());
  if (!sink.summarises) return;
  const board = activeBoard();
  if (options.summary === true) {
    r.afterStop.later(STOP_SUMMARY_AFTER_STOP_MS, () => {
      if (sinkOf(r).summarises) r.deps.params().onStopSummary?.();
    });
  }
  if (board && DEFAULT_BOARD_NAME_PATTERN.test(board.name)) {
    r.afterStop.later(TITLE_AFTER_STOP_MS, () => requestTitle(r, suggestTitle, board.id));
  }
}

/** Idle, no entries, no interim text, no active id, no error, counters 0, tracking cleared. */
export function clearRecording(r: Recording): void {
  r.deps.engine()?.stop();
  setRecordingState(r, "idle", { entries: [], interimText: "", activeId: null, errorMsg: null, aiUsedCount: 0, totalCount: 0 });
  resetTracking(r);
}

export async function reset(r: Recording): Promise<void> {
  const yes = await r.deps.params().askConfirm(RESET_CONFIRM_MESSAGE);
  if (!yes) return;
  clearRecording(r);
  const sink = sinkOf(r);
  if (sink.usesGraph) sink.clear();
  r.deps.params().onLogReset();
}

// The development hook's replay: a fresh recording without an engine, fed as finals.
export function replay(r: Recording, value: unknown, options: ReplayOptions = {}): Promise<void> {
  return replaySegments(value, options, {
    beginReplay: () => {
      clearRecording(r);
      r.startedAt = r.clock.now();
      sinkOf(r).clear();
      r.deps.params().onLogReset();
      setRecordingState(r, "recording");
    },
    commitUtterance: (id, text) => commitUtterance(r, id, text, true),
    endReplay: async () => {
      setRecordingState(r, "idle");
      if (!sinkOf(r).usesGraph) return;
      await r.buffer.flushNow();
    },
  });
}

export function dispose(r: Recording): void {
  r.buffer.dispose();
  r.softCommits.dispose();
  r.afterStop.clear();
  r.silence.clear();
  r.silenceRunning = false;
  r.view.dispose();
}
