// The active board's autosave driven by a fake clock alone: nothing in it waits on the page's
// own timers.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { emptySnapshot } from "../../model/boards";
import type { BoardMeta } from "../../model/types";
import { useBoardStore } from "../../session/boardStore";
import { useGraphStore } from "../../graph/graphStore";
import type { FakeShell } from "../../test/fakeShell";
import { createManualClock, type ManualClock } from "../../test/manualClock";
import { readBoardFile, writeBoardFile } from "../../vault/boardFile";
import { scanVault } from "../../vault/vaultFiles";
import { freshVault } from "../../test/freshVault";
import { createWorkspace, FILE_DELAY_MS, RETRY_MS, type Workspace } from "./workspace";

const WRITE = "plugin:fs|write_text_file_unless_changed";
const A: BoardMeta = { id: "board-1-aaaaa", name: "alpha", kind: "board", createdAt: 1_700_000_000_000, updatedAt: 1 };
let shell: FakeShell;
let vault: string;
let clock: ManualClock;
let ws: Workspace;
let failure: string | null;

const writes = () => shell.ipc.calls.filter((c) => c.name === WRITE && typeof c.args.data === "string").length;
const labelsInFile = () => readBoardFile(shell.readText(`${vault}/alpha.md`))!.snapshot.nodes.map((n) => n.data.label);
function type(label: string) {
  useGraphStore.getState().addManualNode({ x: 0, y: 0 }, label);
  ws.scheduleSave();
}

beforeEach(async () => {
  ({ shell, vault } = freshVault());
  shell.writeText(`${vault}/alpha.md`, writeBoardFile(A, emptySnapshot(), 1_700_000_100_000));
  await scanVault(vault);
  useBoardStore.setState({ boards: [A], openTabIds: [A.id], activeBoardId: A.id, snapshots: {} });
  clock = createManualClock(1_000_000);
  failure = null;
  ws = createWorkspace({ setShowHome: () => {}, setPreviews: () => {}, setSaveFailure: (t) => (failure = t) }, clock);
  ws.setVaultPath(vault);
});

describe("the autosave on the workspace's clock", () => {
  it("typing a label letter by letter writes the board file once, 800 ms after the last letter", async () => {
    for (const l of ["会", "会議", "会議録"]) {
      type(l);
      await clock.advanceAsync(300);
    }
    await clock.advanceAsync(FILE_DELAY_MS - 300 - 1);
    expect(writes()).toBe(0);
    await clock.advanceAsync(1);
    await vi.waitFor(() => expect(writes()).toBe(1));
    expect(labelsInFile()).toEqual(["会", "会議", "会議録"]);
    expect(useBoardStore.getState().snapshots[A.id]?.nodes).toHaveLength(3);
  });

  it("a failed save keeps its notice and is tried again on the clock until it lands", async () => {
    const stopFailing = shell.failWhen(WRITE, (a) => String(a.path).endsWith("/alpha.md"), "No space left on device");
    type("一");
    await clock.advanceAsync(FILE_DELAY_MS);
    await vi.waitFor(() => expect(failure).toContain("No space left on device"));
    expect(ws.saveFailing).toBe(true);
    stopFailing();
    await clock.advanceAsync(RETRY_MS);
    await vi.waitFor(() => expect(failure).toBeNull());
    expect(labelsInFile()).toEqual(["一"]);
    expect(ws.saveFailing).toBe(false);
  });

  it("a change waiting for its timer is written at once when flushed, and its timer writes nothing more", async () => {
    type("一");
    await ws.flushPending();
    expect(labelsInFile()).toEqual(["一"]);
    await clock.advanceAsync(10_000);
    expect(writes()).toBe(1);
    expect(clock.pending()).toBe(0);
  });
});
