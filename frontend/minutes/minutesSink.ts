// The minutes board's side of the recording: each final becomes a raw segment of
// the active board, timed from the recording's start.
import type { RawSegment } from "../model/types";
import { finalsSink, type SinkContext, type StatementSink } from "../session/recording/boardSink";
import { useBoardStore } from "../session/boardStore";

/** Raw segments of a minutes board start this long before their final arrived. */
export const SEGMENT_LEAD_MS = 500;

export function createMinutesSink(ctx: SinkContext): StatementSink {
  return finalsSink(ctx, { usesGraph: false, wholeFinals: true }, (id, text) => {
    const now = ctx.clock.now();
    const elapsed = now - ctx.recordingStartedAt();
    const boardState = useBoardStore.getState();
    const speaker = boardState.snapshots[boardState.activeBoardId]?.activeSpeakerId;
    const segment = { id, startMs: Math.max(0, elapsed - SEGMENT_LEAD_MS), endMs: elapsed, text, finalized: true, createdAt: now } as RawSegment;
    // Usually no speaker is set; the minutes then show the text without a name.
    if (speaker !== undefined) segment.speakerId = speaker;
    boardState.appendRawSegment(boardState.activeBoardId, segment);
    ctx.patch({ interimText: "" });
    ctx.logPlain(id, text);
    ctx.patch({ activeId: id });
  });
}
