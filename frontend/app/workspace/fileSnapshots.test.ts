import { beforeEach, describe, expect, it, vi } from "vitest";
import { emptySnapshot } from "../../model/boards";
import type { BoardMeta } from "../../model/types";
import { useBoardStore } from "../../session/boardStore";
import { useGraphStore } from "../../graph/graphStore";
import type { FakeShell } from "../../test/fakeShell";
import { writeBoardFile } from "../../vault/boardFile";
import { scanVault } from "../../vault/vaultFiles";
import { freshVault } from "../../test/freshVault";
import { createFileSnapshots } from "./fileSnapshots";
import { createWorkspaceRecord, type WorkspaceRecord } from "./workspaceState";

const A: BoardMeta = { id: "board-1-aaaaa", name: "読める", kind: "board", createdAt: 1_700_000_000_000, updatedAt: 1 };
const B: BoardMeta = { id: "board-2-bbbbb", name: "壊れた", kind: "board", createdAt: 1_700_000_000_000, updatedAt: 2 };
const BROKEN = "---\ntessivo-kind: board\ntessivo-id: board-2-bbbbb\ntitle: 壊れた\n---\n\n本文\n\n```tessivo-data\n{ broken\n```\n";
let shell: FakeShell;
let vault: string;
let record: WorkspaceRecord;
let away: ReturnType<typeof vi.fn<() => void>>;

const g = () => useGraphStore.getState();
const shown = () => g().nodes.map((n) => n.data.label);
function files() {
  return createFileSnapshots({ record, notify: () => {}, vaultAway: away });
}
function activate(id: string) {
  useBoardStore.setState({ boards: [A, B], openTabIds: [A.id, B.id], activeBoardId: id, snapshots: {} });
}

beforeEach(async () => {
  ({ shell, vault } = freshVault());
  const nodes = [{ id: "n-1", type: "tessivoNode", position: { x: 0, y: 0 }, data: { label: "一", trigger: null } }];
  shell.writeText(`${vault}/読める.md`, writeBoardFile(A, { ...emptySnapshot(), nodes }, 1_700_000_100_000));
  shell.writeText(`${vault}/壊れた.md`, BROKEN);
  await scanVault(vault);
  record = createWorkspaceRecord();
  record.send({ type: "vault-folder-set", path: vault });
  away = vi.fn<() => void>();
});

describe("a board shown from its file", () => {
  it("a readable file is shown and kept as the board's snapshot; saving waits while it is read", async () => {
    activate(A.id);
    const f = files();
    const read = shell.holdNext("plugin:fs|read_text_file_stamped", () => true);
    const showing = f.show(A.id, null);
    expect(record.get().reading).toBe(1);
    read.release();
    await showing;
    expect(record.get().reading).toBe(0);
    expect(shown()).toEqual(["一"]);
    expect(useBoardStore.getState().snapshots[A.id]?.nodes.map((n) => n.data.label)).toEqual(["一"]);
    expect(f.isHeld(A.id)).toBe(false);
  });

  it("a file whose data block is broken shows the board empty and held from its file until the user edits it", async () => {
    activate(B.id);
    const f = files();
    await f.show(B.id, null);
    expect(shown()).toEqual([]);
    expect(f.isHeld(B.id)).toBe(true);
    g().addManualNode({ x: 0, y: 0 }, "新しい");
    expect(f.isHeld(B.id)).toBe(false);
    expect(record.get().held).toBeNull();
  });

  it("a board switched away from while its file was read is not shown over the board now active", async () => {
    activate(A.id);
    const f = files();
    const read = shell.holdNext("plugin:fs|read_text_file_stamped", () => true);
    const showing = f.show(A.id, null);
    activate(B.id);
    g().addManualNode({ x: 0, y: 0 }, "B の内容");
    read.release();
    await showing;
    expect(shown()).toEqual(["B の内容"]);
  });

  it("with the vault folder away the board is held until its file can be read, whatever is edited", async () => {
    activate(A.id);
    shell.fs.remove(vault, true);
    const f = files();
    await f.show(A.id, null);
    expect(away).toHaveBeenCalled();
    g().addManualNode({ x: 0, y: 0 }, "手元");
    expect(f.isHeld(A.id)).toBe(true);
  });
});
