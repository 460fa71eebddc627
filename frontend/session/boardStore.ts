// The register of boards: the vault's boards, the open tabs, the active board and
// the snapshots of the boards opened in this run.
import { create } from "zustand";
import { boardKindOf, defaultBoardName, emptyMinutesState, emptySnapshot } from "../model/boards";
import { makeBoardId } from "../model/ids";
import type { BoardKind, BoardMeta, BoardSnapshot, MinutesState, RawSegment, Speaker, TopicRecord } from "../model/types";

export interface BoardChangeResult {
  newActiveBoardId: string | null;
  snapshot: BoardSnapshot | null;
}

export interface BoardState {
  boards: BoardMeta[];
  openTabIds: string[];
  /** "" is the home view. */
  activeBoardId: string;
  snapshots: Record<string, BoardSnapshot>;

  saveSnapshot(id: string, snapshot: BoardSnapshot): void;
  markBoardStartedRecording(id: string): void;
  switchBoard(targetId: string, currentSnapshot: BoardSnapshot): BoardSnapshot | null;
  createBoard(currentSnapshot: BoardSnapshot, kind?: BoardKind): { board: BoardMeta; snapshot: BoardSnapshot };
  renameBoard(id: string, name: string): void;
  setBoardEmoji(id: string, emoji: string | undefined): void;
  /** Throws "Board <id> not found". */
  duplicateBoard(id: string, currentSnapshot: BoardSnapshot): BoardMeta;
  updateTranscriptMarkdown(id: string, markdown: string): void;
  /** Merges fields into the board's minutes state (made first when missing). */
  updateTranscript(id: string, patch: Partial<MinutesState>): void;
  appendRawSegment(id: string, segment: RawSegment): void;
  updateSpeakerLabel(boardId: string, segmentId: string, label: string): void;
  setSpeakers(boardId: string, speakers: Speaker[]): void;
  appendTopic(boardId: string, topic: TopicRecord): void;
  setTopicCollapsed(boardId: string, topicId: string, collapsed: boolean): void;
  closeBoard(id: string, currentSnapshot: BoardSnapshot): { newActiveBoardId: string; snapshot: BoardSnapshot | null };
  deleteBoard(id: string): BoardChangeResult;
}

export const useBoardStore = create<BoardState>()((set, get) => {
  /** Replaces the board's snapshot with `change` of it (an empty one when missing and `make`). */
  const changeSnapshot = (id: string, make: boolean, change: (s: BoardSnapshot) => BoardSnapshot) => {
    const current = get().snapshots[id] ?? (make ? emptySnapshot() : undefined);
    if (!current) return;
    set({ snapshots: { ...get().snapshots, [id]: change(current) } });
  };
  const changeBoard = (id: string, change: (b: BoardMeta) => BoardMeta) => {
    const boards = get().boards;
    const i = boards.findIndex((b) => b.id === id);
    if (i < 0) return;
    const out = boards.slice();
    out[i] = change(boards[i]);
    set({ boards: out });
  };
  const withTab = (tabs: string[], id: string) => (tabs.includes(id) ? tabs : [...tabs, id]);

  return {
    boards: [],
    openTabIds: [],
    activeBoardId: "",
    snapshots: {},

    saveSnapshot(id, snapshot) {
      set({ snapshots: { ...get().snapshots, [id]: snapshot } });
    },

    markBoardStartedRecording(id) {
      changeSnapshot(id, true, (s) => ({ ...s, hasStartedRecording: true }));
    },

    switchBoard(targetId, currentSnapshot) {
      const s = get();
      const now = Date.now();
      set({
        snapshots: { ...s.snapshots, [s.activeBoardId]: currentSnapshot },
        boards: s.boards.map((b) => (b.id === s.activeBoardId ? { ...b, updatedAt: now } : b)),
        activeBoardId: targetId,
        openTabIds: withTab(s.openTabIds, targetId),
      });
      return get().snapshots[targetId] ?? null;
    },

    createBoard(currentSnapshot, kind = "board") {
      const s = get();
      const now = Date.now();
      const board: BoardMeta = {
        id: makeBoardId(now),
        name: defaultBoardName(s.boards, kind),
        createdAt: now,
        updatedAt: now,
        kind,
      };
      const snapshot = emptySnapshot();
      set({
        boards: [...s.boards, board],
        snapshots: { ...s.snapshots, [s.activeBoardId]: currentSnapshot, [board.id]: snapshot },
        activeBoardId: board.id,
        openTabIds: [...s.openTabIds, board.id],
      });
      return { board, snapshot };
    },

    renameBoard(id, name) {
      changeBoard(id, (b) => ({ ...b, name }));
    },

    setBoardEmoji(id, emoji) {
      changeBoard(id, (b) => {
        const next = { ...b };
        if (emoji) next.emoji = emoji;
        else delete next.emoji;
        return next;
      });
    },

    duplicateBoard(id, currentSnapshot) {
      const s = get();
      const source = s.boards.find((b) => b.id === id);
      if (!source) throw new Error(`Board ${id} not found`);
      const now = Date.now();
      const copy: BoardMeta = {
        id: makeBoardId(now),
        name: `${source.name} のコピー`,
        createdAt: now,
        updatedAt: now,
        kind: boardKindOf(source),
      };
      const snapshot = id === s.activeBoardId ? currentSnapshot : (s.snapshots[id] ?? emptySnapshot());
      set({
        boards: [...s.boards, copy],
        snapshots: { ...s.snapshots, [copy.id]: snapshot },
        openTabIds: [...s.openTabIds, copy.id],
      });
      return copy;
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

    closeBoard(id, currentSnapshot) {
      const s = get();
      const index = s.openTabIds.indexOf(id);
      const tabs = s.openTabIds.filter((t) => t !== id);
      // The closing board's own state is kept too, so edits made since the last
      // timed snapshot are not lost when it is reopened.
      const snapshots = { ...s.snapshots, [s.activeBoardId]: currentSnapshot };
      if (tabs.length === 0) {
        set({ openTabIds: [], activeBoardId: "", snapshots });
        return { newActiveBoardId: "", snapshot: null };
      }
      let active = s.activeBoardId;
      if (id === s.activeBoardId) active = tabs[Math.max(0, (index < 0 ? 0 : index) - 1)];
      set({ openTabIds: tabs, activeBoardId: active, snapshots });
      return { newActiveBoardId: active, snapshot: snapshots[active] ?? null };
    },

    deleteBoard(id) {
      const s = get();
      const boards = s.boards.filter((b) => b.id !== id);
      let tabs = s.openTabIds.filter((t) => t !== id);
      const snapshots = { ...s.snapshots };
      delete snapshots[id];
      let active = s.activeBoardId;
      if (id === s.activeBoardId) {
        if (tabs.length > 0) active = tabs[0];
        else if (boards.length > 0) {
          active = boards[0].id;
          tabs = [...tabs, active];
        } else active = "";
      }
      set({ boards, openTabIds: tabs, activeBoardId: active, snapshots });
      if (active === "") return { newActiveBoardId: null, snapshot: null };
      return { newActiveBoardId: active, snapshot: snapshots[active] ?? null };
    },
  };
});

/** Back to the empty register with the home view active (tests). */
export function resetBoardStore(): void {
  useBoardStore.setState({ boards: [], openTabIds: [], activeBoardId: "", snapshots: {} });
}
