// The register of boards: the vault's boards, the open tabs, the active board and
// the snapshots of the boards opened in this run. The actions live in ./boardActions.
import { create } from "zustand";
import { boardKindOf } from "../model/boards";
import { boardListActions } from "./boardActions/boardListActions";
import { initialBoardFields, type BoardAccess, type BoardState } from "./boardActions/boardState";
import { snapshotActions } from "./boardActions/snapshotActions";
import { tabActions } from "./boardActions/tabActions";

export type { BoardChangeResult, BoardState } from "./boardActions/boardState";

export const useBoardStore = create<BoardState>()((set, get) => {
  const access: BoardAccess = { get, set };
  return {
    ...initialBoardFields(),
    ...snapshotActions(access),
    ...boardListActions(access),
    ...tabActions(access),
  };
});

/** The kind of the active board ("board" when none is active). */
export function activeBoardKind(): string {
  const s = useBoardStore.getState();
  return boardKindOf(s.boards.find((b) => b.id === s.activeBoardId));
}

/** Back to the empty register with the home view active (tests). */
export function resetBoardStore(): void {
  useBoardStore.setState(initialBoardFields());
}
