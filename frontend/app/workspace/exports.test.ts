import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { resetBoardStore, useBoardStore } from "../../session/boardStore";
import { emptySnapshot } from "../../model/boards";
import { resetGraphStore } from "../../graph/graphStore";
import { installFakeShell, type FakeShell } from "../../test/fakeShell";
import { writeBoardFile } from "../../vault/boardFile";
import { exportBoardJson, exportBoardPng } from "./exports";
import { setVaultPath } from "../../vault/vaultFolder";
import { resetVaultFilesForTesting, saveBoardFile } from "../../vault/vaultFiles";

const VAULT = "/vault";
let shell: FakeShell;
let dialogs: Record<string, unknown>[];
let alerts: string[];

beforeEach(() => {
  shell = installFakeShell();
  shell.fs.mkdir(VAULT, true);
  setVaultPath(VAULT);
  resetVaultFilesForTesting();
  resetBoardStore();
  resetGraphStore();
  dialogs = [];
  alerts = [];
  shell.ipc.on("plugin:dialog|save", (a) => {
    dialogs.push(a.options as Record<string, unknown>);
    return "/out/export.file";
  });
  shell.fs.mkdir("/out", true);
  vi.stubGlobal("alert", (m: unknown) => void alerts.push(String(m)));
});
afterEach(() => vi.unstubAllGlobals());

describe("exportBoardJson", () => {
  it("exports a board not opened in this run from its file", async () => {
    const board = { id: "board-1-a", name: "Q3/Q4 plan", kind: "board", createdAt: 1, updatedAt: 1 };
    const snapshot = {
      ...emptySnapshot(),
      nodes: [{ id: "n", type: "tessivoNode", position: { x: 0, y: 0 }, data: { label: "x", trigger: null } }],
      entries: [{ id: "u-1", text: "t", trigger: null, nodeIds: ["n"] }],
    };
    await saveBoardFile(VAULT, board.id, writeBoardFile(board, snapshot), board.name);
    useBoardStore.setState({ boards: [board], activeBoardId: "" });
    await exportBoardJson(board.id);
    expect(dialogs[0]).toEqual({ defaultPath: "/vault/Q3-Q4 plan.json", filters: [{ name: "Tessivo Board", extensions: ["json"] }] });
    const text = shell.readText("/out/export.file");
    const out = JSON.parse(text);
    expect(Object.keys(out)).toEqual(["boardName", "exportedAt", "nodes", "edges", "entries"]);
    expect(out).toMatchObject({ boardName: "Q3/Q4 plan", nodes: snapshot.nodes, edges: [], entries: snapshot.entries });
    expect(text).toContain('\n  "boardName"');
  });

  it("says so when the file cannot be written", async () => {
    shell.failWhen("plugin:fs|write_text_file", () => true, "read-only file system");
    await exportBoardJson("board-x");
    expect(alerts).toEqual(["JSON の書き出しに失敗しました:\nread-only file system"]);
  });
});

describe("exportBoardPng", () => {
  it("writes the canvas image's bytes", async () => {
    await exportBoardPng(async () => "data:image/png;base64,iVBORw0K");
    expect(Array.from(shell.fs.read("/out/export.file"))).toEqual([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a]);
    expect(dialogs[0]).toMatchObject({ defaultPath: "/vault/board.png", filters: [{ name: "PNG Image", extensions: ["png"] }] });
  });

  it("shows the canvas's message when there is no canvas on screen, and does nothing before one was shown", async () => {
    await exportBoardPng(() => Promise.reject(new Error("canvas not ready")));
    expect(alerts).toEqual(["PNG の書き出しに失敗しました:\ncanvas not ready"]);
    await exportBoardPng(null);
    expect(dialogs).toHaveLength(1);
  });
});
