import { beforeEach, describe, expect, it, vi } from "vitest";
import { emptySnapshot } from "../../model/boards";
import type { BoardMeta, BoardSnapshot } from "../../model/types";
import { resetBoardStore, useBoardStore } from "../../session/boardStore";
import { resetGraphStore, useGraphStore } from "../../graph/graphStore";
import { applySnapshot, registerSnapshotSources } from "./snapshotBridge";
import { createTabOperations } from "./tabOperations";

const board = (id: string): BoardMeta => ({ id, name: id, kind: "board", createdAt: 1, updatedAt: 1 });
const snap = (label: string): BoardSnapshot => ({
  ...emptySnapshot(),
  nodes: [{ id: `n-${label}`, type: "tessivoNode", position: { x: 0, y: 0 }, data: { label, trigger: null } }],
});
const labelsOf = (id: string) => useBoardStore.getState().snapshots[id]?.nodes.map((n) => n.data.label);
let home: boolean[];

function tabs(active: string) {
  useBoardStore.setState({
    boards: ["a", "b", "c"].map(board),
    openTabIds: ["a", "b", "c"],
    activeBoardId: active,
    snapshots: { a: snap("a"), b: snap("b"), c: snap("c") },
  });
  // The live graph holds an edit of the active board not yet in its snapshot.
  applySnapshot(snap(`${active}-live`));
  home = [];
  const deps = { flushPending: vi.fn(() => null), showBoard: vi.fn(async (_id: string, s: BoardSnapshot | null) => applySnapshot(s)), setShowHome: (v: boolean) => home.push(v) };
  return { ops: createTabOperations(deps), deps };
}

beforeEach(() => {
  resetBoardStore();
  resetGraphStore();
  registerSnapshotSources({ getEntries: () => [], setEntries: () => {}, clearSession: () => {}, getViewport: null });
});

describe("the tab operations", () => {
  it.each(["a", "b", "c"])("closing all tabs with %s active keeps every board's state under its own id", (active) => {
    const { ops, deps } = tabs(active);
    ops.closeAll();
    expect(deps.flushPending).toHaveBeenCalled();
    for (const id of ["a", "b", "c"]) expect(labelsOf(id)).toEqual([id === active ? `${id}-live` : id]);
    expect(useGraphStore.getState().nodes).toEqual([]);
    expect(home.at(-1)).toBe(true);
  });

  it.each([
    ["b", "a"],
    ["b", "c"],
    ["a", "a"],
  ])("closing the others of %s with %s active leaves it shown with its own state", async (keep, active) => {
    const { ops } = tabs(active);
    await ops.closeOthers(keep);
    expect(useBoardStore.getState().openTabIds).toEqual([keep]);
    expect(useGraphStore.getState().nodes.map((n) => n.data.label)).toEqual([keep === active ? `${keep}-live` : keep]);
    expect(labelsOf(active)).toEqual([`${active}-live`]);
    expect(useBoardStore.getState().activeBoardId).toBe(keep);
  });

  it("opening another board writes the waiting change first and empties undo", async () => {
    const { ops, deps } = tabs("a");
    useGraphStore.getState().addManualNode({ x: 0, y: 0 }, "undoable");
    await ops.openBoard("c");
    expect(deps.flushPending).toHaveBeenCalledOnce();
    expect(useGraphStore.getState().undoStack).toEqual([]);
    expect(useGraphStore.getState().nodes.map((n) => n.data.label)).toEqual(["c"]);
    expect(labelsOf("a")).toEqual(["a-live", "undoable"]);
  });
});
