// The tab operations: opening a board, closing one tab, the others or all. Each writes the
// shown board's waiting change first and shows the next board from memory or its file.
import { useBoardStore } from "../../session/boardStore";
import { useGraphStore } from "../../graph/graphStore";
import type { BoardSnapshot } from "../../model/types";
import { applySnapshot, currentSnapshot } from "./snapshotBridge";

export interface TabDeps {
  flushPending(): Promise<void> | null;
  showBoard(id: string, inMemory: BoardSnapshot | null): Promise<void>;
  setShowHome(show: boolean): void;
}

const boards = () => useBoardStore.getState();

export function createTabOperations(deps: TabDeps) {
  async function openBoard(id: string) {
    deps.setShowHome(false);
    if (boards().activeBoardId === id) return;
    void deps.flushPending();
    useGraphStore.getState().clearUndoHistory();
    const snap = boards().switchBoard(id, currentSnapshot());
    await deps.showBoard(id, snap);
  }

  async function closeTab(id: string) {
    const wasActive = boards().activeBoardId === id;
    if (wasActive) void deps.flushPending();
    const before = boards().activeBoardId;
    const res = boards().closeBoard(id, currentSnapshot());
    if (!res.newActiveBoardId) {
      useGraphStore.getState().clearUndoHistory();
      applySnapshot(null);
      deps.setShowHome(true);
      return;
    }
    if (res.newActiveBoardId !== before) {
      useGraphStore.getState().clearUndoHistory();
      deps.setShowHome(false);
      await deps.showBoard(res.newActiveBoardId, res.snapshot);
    } else deps.setShowHome(false);
  }

  async function closeOthers(id: string) {
    void deps.flushPending();
    const start = boards().activeBoardId;
    if (start) boards().saveSnapshot(start, currentSnapshot());
    // Tabs that are not shown first, so the live state is only ever stored under its own id.
    for (const other of boards().openTabIds.filter((t) => t !== id && t !== start)) boards().closeBoard(other, currentSnapshot());
    if (start && start !== id) boards().closeBoard(start, currentSnapshot());
    deps.setShowHome(false);
    if (boards().activeBoardId !== start) {
      useGraphStore.getState().clearUndoHistory();
      const now = boards().activeBoardId;
      await deps.showBoard(now, boards().snapshots[now] ?? null);
    }
  }

  function closeAll() {
    void deps.flushPending();
    const start = boards().activeBoardId;
    const order = [...boards().openTabIds.filter((t) => t !== start), ...(boards().openTabIds.includes(start) ? [start] : [])];
    for (const t of order) boards().closeBoard(t, currentSnapshot());
    useGraphStore.getState().clearUndoHistory();
    applySnapshot(null);
    deps.setShowHome(true);
  }

  return { openBoard, closeTab, closeOthers, closeAll };
}
