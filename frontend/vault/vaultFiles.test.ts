// Runs on real files in a temporary folder, through the fs calls the app makes.
import * as nodeFs from "node:fs";
import * as os from "node:os";
import * as nodePath from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { emptySnapshot } from "../model/boards";
import { installFakeShell, type FakeShell } from "../test/fakeShell";
import { readBoardFile, writeBoardFile } from "./boardFile";
import {
  boardPathOf,
  moveToTrash,
  purgeTrash,
  readBoardFileText,
  resetVaultFilesForTesting,
  saveBoardFile,
  scanVault,
  VaultAwayError,
} from "./vaultFiles";

const VAULT = "/vault";
let root: string;
let shell: FakeShell;

const disk = (rel: string) => nodePath.join(root, VAULT, rel);
const files = (folder = "") =>
  nodeFs
    .readdirSync(disk(folder))
    .filter((n) => n.endsWith(".md"))
    .sort();
const read = (rel: string) => nodeFs.readFileSync(disk(rel), "utf8");

function boardText(id: string, title: string | null, updated = "2026-12-01T00:00:00.000Z", kind = "board"): string {
  const lines = ["---", `tessivo-kind: ${kind}`, `tessivo-id: ${id}`];
  if (title !== null) lines.push(`title: ${title}`);
  lines.push("created: 2026-11-01T00:00:00.000Z", `updated: ${updated}`, "---", "", "", "", "```tessivo-data", "{}", "```", "");
  return lines.join("\n");
}
function put(rel: string, text: string) {
  nodeFs.mkdirSync(nodePath.dirname(disk(rel)), { recursive: true });
  nodeFs.writeFileSync(disk(rel), text);
}
const text = (id: string, name: string) =>
  writeBoardFile({ id, name, kind: "board", createdAt: Date.UTC(2026, 0, 1) }, emptySnapshot());

beforeEach(() => {
  root = nodeFs.mkdtempSync(nodePath.join(os.tmpdir(), "tessivo-vault-"));
  nodeFs.mkdirSync(nodePath.join(root, VAULT));
  shell = installFakeShell({ diskRoot: root });
  resetVaultFilesForTesting();
});
afterEach(() => {
  shell.uninstall();
  nodeFs.rmSync(root, { recursive: true, force: true });
});

describe("saveBoardFile", () => {
  it("names files after their boards and follows a rename", async () => {
    await saveBoardFile(VAULT, "board-1-a", text("board-1-a", "Weekly: Plan?"), "Weekly: Plan?");
    await saveBoardFile(VAULT, "board-2-b", text("board-2-b", "Weekly: Plan?"), "Weekly: Plan?");
    expect(files()).toEqual(["weekly-plan-2.md", "weekly-plan.md"]);
    const retro = text("board-1-a", "Retro");
    await saveBoardFile(VAULT, "board-1-a", retro, "Retro");
    expect(files()).toEqual(["retro.md", "weekly-plan-2.md"]);
    expect(read("retro.md")).toBe(retro);
    expect(boardPathOf("board-1-a")).toBe("retro.md");
  });

  it("leaves a file that already says the same untouched, its updated time included", async () => {
    const board = { id: "board-1-a", name: "Notes", kind: "board", createdAt: Date.UTC(2026, 0, 1) };
    const snap = { ...emptySnapshot(), entries: [{ id: "u1", text: "予算の話", trigger: null, nodeIds: [], provisional: false }] };
    const first = writeBoardFile(board, snap, Date.UTC(2026, 0, 2));
    await saveBoardFile(VAULT, board.id, first, board.name);
    const written = nodeFs.statSync(disk("notes.md")).mtimeMs;
    await saveBoardFile(VAULT, board.id, writeBoardFile(board, snap, Date.UTC(2026, 0, 3)), board.name);
    expect(read("notes.md")).toBe(first);
    expect(nodeFs.statSync(disk("notes.md")).mtimeMs).toBe(written);
    // Any other difference is written, with the new time.
    const changed = writeBoardFile(board, { ...snap, entries: [] }, Date.UTC(2026, 0, 4));
    await saveBoardFile(VAULT, board.id, changed, board.name);
    expect(read("notes.md")).toBe(changed);
  });

  it("keeps a numbered name and a sub-folder", async () => {
    put("meeting-7.md", boardText("board-1-a", "Meeting"));
    put("archive/x.md", boardText("board-2-b", "X"));
    await scanVault(VAULT);
    await saveBoardFile(VAULT, "board-1-a", text("board-1-a", "Meeting"), "Meeting");
    await saveBoardFile(VAULT, "board-2-b", text("board-2-b", "Renamed"), "Renamed");
    expect(files()).toEqual(["meeting-7.md"]);
    expect(files("archive")).toEqual(["renamed.md"]);
    expect(readBoardFile(read("archive/renamed.md"))!.meta.title).toBe("Renamed");
  });

  it("copies a file whose data block cannot be read into the trash before writing over it", async () => {
    const broken = boardText("board-1-a", "Notes").replace("{}", "{ not json") + "hand-written text\n";
    put("notes.md", broken);
    await scanVault(VAULT);
    const fresh = text("board-1-a", "Notes");
    await saveBoardFile(VAULT, "board-1-a", fresh, "Notes");
    await saveBoardFile(VAULT, "board-1-a", fresh, "Notes");
    const trash = nodeFs.readdirSync(disk(".trash"));
    expect(trash).toHaveLength(1);
    expect(nodeFs.readFileSync(disk(`.trash/${trash[0]}`), "utf8")).toBe(broken);
    expect(read("notes.md")).toBe(fresh);
  });

  // "あい" in Shift_JIS: not UTF-8, so a text read replaces it.
  const sjis = Buffer.from([0x82, 0xa0, 0x82, 0xa2]);
  const bytesOf = (...parts: (string | Buffer)[]) => Buffer.concat(parts.map((p) => (typeof p === "string" ? Buffer.from(p) : p)));
  it.each([
    ["a cut data block", bytesOf(boardText("board-1-a", "Notes").replace("{}", '{"nodes": ['), "## ", sjis, "\n")],
    ["a data block that still parses", bytesOf(boardText("board-1-a", "Notes").replace("{}", '{"entries":[{"text":"'), sjis, '"}]}')],
  ])("copies the exact bytes of a file that is not UTF-8, with %s, before writing over it", async (_name, original) => {
    nodeFs.writeFileSync(disk("notes.md"), original);
    await scanVault(VAULT);
    const fresh = text("board-1-a", "Notes");
    await saveBoardFile(VAULT, "board-1-a", fresh, "Notes");
    const trash = nodeFs.readdirSync(disk(".trash"));
    expect(trash).toHaveLength(1);
    expect(nodeFs.readFileSync(disk(`.trash/${trash[0]}`)).equals(original)).toBe(true);
    expect(read("notes.md")).toBe(fresh);
  });

  it("copies a file that is not UTF-8 once, when a change is first written over it, not while it stays", async () => {
    const original = bytesOf(boardText("board-1-a", "Notes").replace("{}", '{"entries":[{"text":"'), sjis, '"}]}');
    nodeFs.writeFileSync(disk("notes.md"), original);
    // What the board shows and saves back while untouched: the text as read, replacements included.
    const asShown = new TextDecoder().decode(original);
    for (let i = 0; i < 2; i++) {
      await scanVault(VAULT);
      await saveBoardFile(VAULT, "board-1-a", asShown, "Notes");
    }
    expect(nodeFs.existsSync(disk(".trash"))).toBe(false);
    expect(nodeFs.readFileSync(disk("notes.md")).equals(original)).toBe(true);
    await saveBoardFile(VAULT, "board-1-a", text("board-1-a", "Notes"), "Notes");
    const trash = nodeFs.readdirSync(disk(".trash"));
    expect(trash).toHaveLength(1);
    expect(nodeFs.readFileSync(disk(`.trash/${trash[0]}`)).equals(original)).toBe(true);
  });

  it("writes nothing over a file it cannot read first", async () => {
    put("notes.md", boardText("board-1-a", "Notes"));
    await scanVault(VAULT);
    const stop = shell.failWhen("plugin:fs|read_text_file_stamped", () => true, "permission denied");
    await expect(saveBoardFile(VAULT, "board-1-a", text("board-1-a", "Notes"), "Notes")).rejects.toBe("permission denied");
    stop();
    expect(read("notes.md")).toBe(boardText("board-1-a", "Notes"));
  });

  it("leaves the previous file whole when a write fails", async () => {
    await saveBoardFile(VAULT, "board-1-a", text("board-1-a", "Plan"), "Plan");
    const before = read("plan.md");
    const stop = shell.failWhen("plugin:fs|write_text_file_unless_changed", () => true, "disk full");
    await expect(saveBoardFile(VAULT, "board-1-a", "new text", "Plan")).rejects.toBe("disk full");
    await expect(saveBoardFile(VAULT, "board-1-a", "new text", "Other")).rejects.toBe("disk full");
    stop();
    // The rename went through; the old content now carries the new name, nothing was lost.
    expect(files()).toEqual(["other.md"]);
    expect(read("other.md")).toBe(before);
  });

  it("writes to the old file and keeps its path when the rename fails", async () => {
    await saveBoardFile(VAULT, "board-1-a", text("board-1-a", "Plan"), "Plan");
    const stop = shell.failWhen("plugin:fs|rename", () => true);
    await saveBoardFile(VAULT, "board-1-a", "renamed text", "Retro");
    stop();
    expect(files()).toEqual(["plan.md"]);
    expect(read("plan.md")).toBe("renamed text");
    expect(boardPathOf("board-1-a")).toBe("plan.md");
  });

  it("forgets a vanished file so the next save writes a new one", async () => {
    await saveBoardFile(VAULT, "board-1-a", text("board-1-a", "Plan"), "Plan");
    nodeFs.rmSync(disk("plan.md"));
    expect(await readBoardFileText(VAULT, "board-1-a")).toBeNull();
    expect(boardPathOf("board-1-a")).toBeNull();
    await saveBoardFile(VAULT, "board-1-a", text("board-1-a", "Plan"), "Plan");
    expect(files()).toEqual(["plan.md"]);
  });

  it("follows a file another program renamed: it keeps that name until the board's own name changes", async () => {
    await saveBoardFile(VAULT, "board-1-a", text("board-1-a", "Plan"), "Plan");
    nodeFs.renameSync(disk("plan.md"), disk("2026-12 計画メモ.md"));
    // Before a scan has seen the new name, a save writes nothing under the old one.
    const edited = writeBoardFile({ id: "board-1-a", name: "Plan", kind: "board", createdAt: Date.UTC(2026, 0, 1) }, { ...emptySnapshot(), hasStartedRecording: true });
    expect(await saveBoardFile(VAULT, "board-1-a", edited, "Plan")).toEqual({ kind: "gone" });
    expect(files()).toEqual(["2026-12 計画メモ.md"]);
    await scanVault(VAULT);
    await saveBoardFile(VAULT, "board-1-a", edited, "Plan");
    expect(files()).toEqual(["2026-12 計画メモ.md"]);
    expect(read("2026-12 計画メモ.md")).toBe(edited);
    await saveBoardFile(VAULT, "board-1-a", text("board-1-a", "Retro"), "Retro");
    expect(files()).toEqual(["retro.md"]);
  });

  it("never leaves two files of one board when a save renames during a scan", async () => {
    put("weekly.md", boardText("board-1-a", "Weekly"));
    put("other.md", boardText("board-2-b", "Other"));
    await scanVault(VAULT);
    // The scan reads weekly.md before the rename and its answer arrives only after the save.
    const listNow = shell.ipc.handlers.get("scan_board_files")!;
    let release = () => {};
    const gate = new Promise<void>((r) => (release = r));
    shell.ipc.on("scan_board_files", (a) => {
      const listed = listNow(a);
      return gate.then(() => listed);
    });
    const held = { release };
    const scan = scanVault(VAULT);
    await saveBoardFile(VAULT, "board-1-a", text("board-1-a", "Retro"), "Retro");
    held.release();
    await scan;
    await saveBoardFile(VAULT, "board-1-a", text("board-1-a", "Retro"), "Retro");
    expect(files()).toEqual(["other.md", "retro.md"]);
    expect(boardPathOf("board-1-a")).toBe("retro.md");
  });
});

describe("scanVault", () => {
  it("lists board files of the root and one folder deep, newest first", async () => {
    put("a.md", boardText("board-1-a", "A", "2026-12-01T00:00:00.000Z"));
    put("archive/x.md", boardText("board-2-b", "X", "2026-12-03T00:00:00.000Z"));
    put("archive/deeper/y.md", boardText("board-3-c", "Y"));
    put(".trash/t.md", boardText("board-4-d", "T"));
    put("node_modules/n.md", boardText("board-5-e", "N"));
    put(".git/g.md", boardText("board-6-f", "G"));
    put("plain.md", "# just notes\n");
    put("crlf.md", boardText("board-7-g", "C").replace(/\n/g, "\r\n"));
    put("nokind.md", "---\ntessivo-id: board-8-h\n---\n");
    put("odd.md", boardText("board-9-i", "Odd", "2026-12-02T00:00:00.000Z", "whiteboard"));
    put("a.txt", boardText("board-10-j", "txt"));
    const boards = await scanVault(VAULT);
    expect(boards.map((b) => [b.relPath, b.name, b.kind])).toEqual([
      ["archive/x.md", "X", "board"],
      ["odd.md", "Odd", "whiteboard"],
      ["a.md", "A", "board"],
    ]);
    expect(boards[0]).toMatchObject({ id: "board-2-b", createdAt: Date.UTC(2026, 10, 1), updatedAt: Date.UTC(2026, 11, 3) });
  });

  it("renames legacy file names after their titles; one without a title keeps its name", async () => {
    put("board-1700000000000-abc12.md", boardText("board-1700000000000-abc12", "議事録 3"));
    put("議事録-3.md", boardText("board-5-x", "議事録 3"));
    put("board-1700000000001-zzz99.md", boardText("board-1700000000001-zzz99", null));
    const boards = await scanVault(VAULT);
    expect(files()).toEqual(["board-1700000000001-zzz99.md", "議事録-3-2.md", "議事録-3.md"].sort());
    expect(boards.find((b) => b.id === "board-1700000000001-zzz99")!.name).toBe("board-1700000000001-zzz99");
    expect(boardPathOf("board-1700000000000-abc12")).toBe("議事録-3-2.md");
  });

  it("lists the newest of two files with one id", async () => {
    put("old.md", boardText("board-1-a", "Old", "2026-12-01T00:00:00.000Z"));
    put("new.md", boardText("board-1-a", "New", "2026-12-05T00:00:00.000Z"));
    const boards = await scanVault(VAULT);
    expect(boards.map((b) => b.name)).toEqual(["New"]);
    expect(boardPathOf("board-1-a")).toBe("new.md");
  });

  it("takes a vault folder that is not there for out of reach, not empty, and keeps the paths it knew", async () => {
    put("weekly.md", boardText("board-1-a", "Weekly"));
    await scanVault(VAULT);
    nodeFs.renameSync(disk(""), `${disk("")}-away`);
    try {
      await expect(scanVault(VAULT)).rejects.toBeInstanceOf(VaultAwayError);
      expect(boardPathOf("board-1-a")).toBe("weekly.md");
    } finally {
      nodeFs.renameSync(`${disk("")}-away`, disk(""));
    }
  });
});

describe("trash", () => {
  const T = Date.UTC(2026, 0, 5, 9, 7, 3, 42);

  it("moves a board file into the trash under a stamped name, the next millisecond when taken", async () => {
    put("weekly.md", boardText("board-1-a", "Weekly"));
    put("archive/weekly.md", boardText("board-2-b", "Weekly"));
    await scanVault(VAULT);
    await moveToTrash(VAULT, "board-1-a", T);
    await moveToTrash(VAULT, "board-2-b", T);
    await moveToTrash(VAULT, "board-unknown", T);
    expect(nodeFs.readdirSync(disk(".trash")).sort()).toEqual(["weekly-2026-01-05T09-07-03-042Z.md", "weekly-2026-01-05T09-07-03-043Z.md"]);
    expect(files()).toEqual([]);
    expect(files("archive")).toEqual([]);
    expect(boardPathOf("board-1-a")).toBeNull();
  });

  it("copies the file's bytes and then removes it when it cannot be renamed", async () => {
    // Ends in Shift_JIS bytes, which a text copy would replace.
    const original = Buffer.concat([Buffer.from(boardText("board-1-a", "Weekly")), Buffer.from([0x82, 0xa0])]);
    nodeFs.writeFileSync(disk("weekly.md"), original);
    await scanVault(VAULT);
    shell.failWhen("plugin:fs|rename", () => true);
    await moveToTrash(VAULT, "board-1-a", T);
    expect(nodeFs.readFileSync(disk(".trash/weekly-2026-01-05T09-07-03-042Z.md")).equals(original)).toBe(true);
    expect(files()).toEqual([]);
  });

  it("keeps the board file when the trash copy cannot be written", async () => {
    put("weekly.md", boardText("board-1-a", "Weekly"));
    await scanVault(VAULT);
    shell.failWhen("plugin:fs|rename", () => true);
    shell.failWhen("plugin:fs|write_file", () => true);
    await moveToTrash(VAULT, "board-1-a", T);
    expect(files()).toEqual(["weekly.md"]);
  });

  it("purges trash files older than 30 days, strictly, and never unstamped ones", async () => {
    put(".trash/a-2026-01-01T00-00-00-000Z.md", "a");
    put(".trash/b-2026-01-10T00-00-00-000Z.md", "b");
    put(".trash/notes.md", "n");
    const thirtyDays = Date.UTC(2026, 0, 31);
    await purgeTrash(VAULT, undefined, thirtyDays);
    expect(files(".trash")).toHaveLength(3);
    await purgeTrash(VAULT, undefined, thirtyDays + 1);
    expect(files(".trash")).toEqual(["b-2026-01-10T00-00-00-000Z.md", "notes.md"]);
    await purgeTrash(VAULT, 0, Date.UTC(2030, 0, 1));
    expect(files(".trash")).toEqual(["notes.md"]);
  });

  it("does nothing without a trash folder", async () => {
    await expect(purgeTrash(VAULT)).resolves.toBeUndefined();
  });
});
