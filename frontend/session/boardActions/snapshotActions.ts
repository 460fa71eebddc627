// Changes to the content of one board's snapshot: minutes, raw segments, speakers and topics.
import { emptyMinutesState, emptySnapshot } from "../../model/boards";
import type { BoardSnapshot } from "../../model/types";
import type { BoardAccess, BoardState } from "./boardState";

type SnapshotActions = Pick<BoardState, "saveSnapshot" | "markBoardStartedRecording" | "updateTranscriptMarkdown" | "updateTranscript" | "appendRawSegment" | "updateSpeakerLabel" | "setSpeakers" | "appendTopic" | "setTopicCollapsed">;

export function snapshotActions({ get, set }: BoardAccess): SnapshotActions {
  /** Replaces the board's snapshot with `change` of it (an empty one when missing and `make`). */
  const changeSnapshot = (id: string, make: boolean, change: (s: BoardSnapshot) => BoardSnapshot) => {
    const current = get().snapshots[id] ?? (make ? emptySnapshot() : undefined);
    if (!current) return;
    set({ snapshots: { ...get().snapshots, [id]: change(current) } });
  };

  return {
    saveSnapshot(id, snapshot) {
      set({ snapshots: { ...get().snapshots, [id]: snapshot } });
    },

    markBoardStartedRecording(id) {
      changeSnapshot(id, true, (s) => ({ ...s, hasStartedRecording: true }));
    },

    updateTranscriptMarkdown(id, markdown) {
      changeSnapshot(id, true, (s) => ({ ...s, transcript: { ...(s.transcript ?? emptyMinutesState()), markdown } }));
    },

    updateTranscript(id, patch) {
      changeSnapshot(id, true, (s) => ({ ...s, transcript: { ...(s.transcript ?? emptyMinutesState()), ...patch } }));
    },

    appendRawSegment(id, segment) {
      changeSnapshot(id, true, (s) => ({ ...s, rawSegments: [...(s.rawSegments ?? []), segment] }));
    },

    updateSpeakerLabel(boardId, segmentId, label) {
      changeSnapshot(boardId, false, (s) => ({
        ...s,
        rawSegments: (s.rawSegments ?? []).map((r) => (r.id === segmentId ? { ...r, speakerLabel: label } : r)),
      }));
    },

    setSpeakers(boardId, speakers) {
      changeSnapshot(boardId, false, (s) => ({ ...s, speakers: [...speakers] }));
    },

    appendTopic(boardId, topic) {
      changeSnapshot(boardId, true, (s) => ({ ...s, topics: [...(s.topics ?? []), topic] }));
    },

    setTopicCollapsed(boardId, topicId, collapsed) {
      changeSnapshot(boardId, false, (s) => ({
        ...s,
        topics: s.topics?.map((t) => (t.id === topicId ? { ...t, collapsed } : t)),
      }));
    },
  };
}
