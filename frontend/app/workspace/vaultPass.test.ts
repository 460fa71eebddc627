import { beforeEach, describe, expect, it, vi } from "vitest";
import type { BoardMeta } from "../../model/types";
import { resetBoardStore, useBoardStore } from "../../session/boardStore";
import { resetSettingsForTesting } from "../../settings/settingsStore";
import { installFakeShell, type FakeShell } from "../../test/fakeShell";
import { createManualClock, type ManualClock } from "../../test/manualClock";
import { emptySnapshot } from "../../model/boards";
import { writeBoardFile } from "../../vault/boardFile";
import { resetVaultFilesForTesting } from "../../vault/vaultFiles";
import { createGoneFiles } from "./goneFiles";
import { createVaultPass, VAULT_PASS_GAP_MS, type VaultPassDeps } from "./vaultPass";

const A: BoardMeta = { id: "board-1-aaaaa", name: "alpha", kind: "board", createdAt: 1_700_000_000_000, updatedAt: 1_700_000_100_000 };
let shell: FakeShell;
let vault: string;
let clock: ManualClock;
let deps: VaultPassDeps;

const scans = () => shell.ipc.calls.filter((c) => c.name === "scan_board_files").length;

beforeEach(() => {
  resetBoardStore();
  resetVaultFilesForTesting();
  resetSettingsForTesting();
  shell = installFakeShell();
  vault = `${shell.appData}/vault`;
  shell.writeText(`${vault}/alpha.md`, writeBoardFile(A, emptySnapshot(), A.updatedAt));
  useBoardStore.setState({ boards: [A], openTabIds: [A.id], activeBoardId: A.id, snapshots: {} });
  clock = createManualClock(10_000);
  deps = {
    vaultPath: () => vault,
    ours: () => false,
    pendingNames: () => new Map(),
    gone: createGoneFiles(() => {}, () => A.id),
    begin: vi.fn(),
    noteScan: vi.fn(),
    setAway: vi.fn(),
    showInstead: vi.fn(async () => {}),
    followed: vi.fn(),
  };
});

describe("the vault pass on a fake clock", () => {
  it("passes start at least the gap apart however often the window gains focus", async () => {
    const pass = createVaultPass(deps, clock);
    await Promise.all([pass.run(), (clock.advance(300), pass.run())]);
    expect(scans()).toBe(1);
    clock.advance(VAULT_PASS_GAP_MS - 300 - 1);
    await pass.run();
    expect(scans()).toBe(1);
    clock.advance(1);
    await pass.run();
    expect(scans()).toBe(2);
  });

  it("a file found gone while a pass scans gets a scan of its own after it, gap or not", async () => {
    const pass = createVaultPass(deps, clock);
    const held = shell.holdNext("scan_board_files", () => true);
    const first = pass.run();
    const again = pass.fileGone(A.id);
    held.release();
    await Promise.all([first, again]);
    await vi.waitFor(() => expect(scans()).toBe(2));
    expect(deps.begin).toHaveBeenCalledTimes(2);
  });

  it("a vault folder that is gone changes no board and is reported away", async () => {
    shell.fs.remove(vault, true);
    await createVaultPass(deps, clock).run();
    expect(deps.setAway).toHaveBeenCalledWith(true);
    expect(useBoardStore.getState().boards).toEqual([A]);
    expect(deps.showInstead).not.toHaveBeenCalled();
  });
});
