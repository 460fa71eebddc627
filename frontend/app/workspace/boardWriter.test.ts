import { beforeEach, describe, expect, it, vi } from "vitest";
import { emptySnapshot } from "../../model/boards";
import type { BoardMeta, BoardSnapshot } from "../../model/types";
import { resetSettingsForTesting } from "../../settings/settingsStore";
import { installFakeShell, type FakeShell } from "../../test/fakeShell";
import { readBoardFile } from "../../vault/boardFile";
import { resetVaultFilesForTesting } from "../../vault/vaultFiles";
import { createBoardWriter, createWriteQueue } from "./boardWriter";
import { createGoneFiles } from "./goneFiles";
import type { SaveHealth } from "./saveHealth";
import { createWorkspaceRecord } from "./workspaceState";

const WRITE = "plugin:fs|write_text_file_unless_changed";
const board: BoardMeta = { id: "board-1-aaaaa", name: "定例", kind: "board", createdAt: 1_700_000_000_000, updatedAt: 0 };
let shell: FakeShell;
let vault: string;

const snap = (...labels: string[]): BoardSnapshot => ({
  ...emptySnapshot(),
  nodes: labels.map((l) => ({ id: `n-${l}`, type: "tessivoNode", position: { x: 0, y: 0 }, data: { label: l, trigger: null } })),
});
const labelsInFile = () => readBoardFile(shell.readText(`${vault}/定例.md`))!.snapshot.nodes.map((n) => n.data.label);
const toBoard = (a: Record<string, unknown>) => String(a.path).endsWith("/定例.md");

beforeEach(() => {
  resetVaultFilesForTesting();
  resetSettingsForTesting();
  shell = installFakeShell();
  vault = `${shell.appData}/vault`;
  shell.fs.mkdir(vault, true);
});

describe("the write queue", () => {
  it("goes on after a write that failed", async () => {
    const queue = createWriteQueue();
    await queue.write(vault, board, snap("一"));
    const stopFailing = shell.failWhen(WRITE, toBoard, "No space left on device");
    const failed = queue.write(vault, board, snap("落ちる"));
    const next = queue.write(vault, board, snap("一", "二"));
    await expect(failed).rejects.toBeTruthy();
    stopFailing();
    await next;
    expect(labelsInFile()).toEqual(["一", "二"]);
  });
});

describe("the board writer", () => {
  function writer() {
    const record = createWorkspaceRecord();
    record.send({ type: "vault-folder-set", path: vault });
    const health = { setAway: vi.fn(), failed: vi.fn(async (_b: BoardMeta, _f: string, _e: unknown) => {}), landed: vi.fn() } satisfies SaveHealth;
    const gone = createGoneFiles(() => {}, () => board.id);
    const fileGone = vi.fn();
    const w = createBoardWriter({ record, queue: createWriteQueue(), gone, health, notify: () => {}, fileGone });
    return { w, record, health, gone, fileGone };
  }

  it("a landed write tells the save health and marks the board and its name written", async () => {
    const { w, record, health } = writer();
    record.send({ type: "board-made", id: board.id });
    record.send({ type: "board-renamed", id: board.id, name: board.name });
    expect(await w.write(board, snap("一"))).toBe(true);
    expect(health.landed).toHaveBeenCalledOnce();
    expect(record.get().unwritten.has(board.id)).toBe(false);
    expect(record.get().pendingNames.has(board.id)).toBe(false);
    expect(labelsInFile()).toEqual(["一"]);
  });

  it("a failed write goes to the save health with its folder and its error, and the board stays unwritten", async () => {
    const { w, record, health } = writer();
    record.send({ type: "board-made", id: board.id });
    shell.failWhen(WRITE, toBoard, "Permission denied");
    expect(await w.write(board, snap("一"))).toBe(false);
    expect(health.failed).toHaveBeenCalledWith(board, vault, expect.anything());
    expect(String(health.failed.mock.calls[0][2])).toContain("Permission denied");
    expect(record.get().unwritten.has(board.id)).toBe(true);
  });

  it("writes nothing for a board whose file another program deleted, nor without a vault folder", async () => {
    const { w, record, gone } = writer();
    gone.mark(board.id, "定例.md", board.name);
    expect(await w.write(board, snap("一"))).toBe(false);
    gone.unmark(board.id);
    record.send({ type: "vault-folder-set", path: null });
    expect(await w.write(board, snap("一"))).toBe(false);
    expect(shell.ipc.calls.filter((c) => c.name === WRITE)).toEqual([]);
  });
});
