// The register's boards: creating, renaming, marking with an emoji and duplicating.
import { boardKindOf, defaultBoardName, emptySnapshot } from "../../model/boards";
import { makeBoardId } from "../../model/ids";
import type { BoardMeta } from "../../model/types";
import type { BoardAccess, BoardState } from "./boardState";

type BoardListActions = Pick<BoardState, "createBoard" | "renameBoard" | "setBoardEmoji" | "duplicateBoard">;

export function boardListActions({ get, set }: BoardAccess): BoardListActions {
  const changeBoard = (id: string, change: (b: BoardMeta) => BoardMeta) => {
    const boards = get().boards;
    const i = boards.findIndex((b) => b.id === id);
    if (i < 0) return;
    const out = boards.slice();
    out[i] = change(boards[i]);
    set({ boards: out });
  };

  return {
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
  };
}
