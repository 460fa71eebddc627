// The open tabs and the active board: switching, closing and deleting a board.
import type { BoardAccess, BoardState } from "./boardState";

type TabActions = Pick<BoardState, "switchBoard" | "closeBoard" | "deleteBoard">;

export function tabActions({ get, set }: BoardAccess): TabActions {
  const withTab = (tabs: string[], id: string) => (tabs.includes(id) ? tabs : [...tabs, id]);

  return {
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
}
