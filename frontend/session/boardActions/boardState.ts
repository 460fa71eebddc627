// The shape of the board register: its fields, its actions and the access each group of actions works with.
import type { BoardKind, BoardMeta, BoardSnapshot, MinutesState, RawSegment, Speaker, TopicRecord } from "../../model/types";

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

export type BoardFields = Pick<BoardState, "boards" | "openTabIds" | "activeBoardId" | "snapshots">;

/** A fresh copy each time: the page's start and every reset begin from the same empty register. */
export function initialBoardFields(): BoardFields {
  return { boards: [], openTabIds: [], activeBoardId: "", snapshots: {} };
}

export interface BoardAccess {
  get: () => BoardState;
  set: (patch: Partial<BoardState>) => void;
}
