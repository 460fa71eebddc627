// Saves over files another program changes meanwhile, on real files through the fs calls the app makes.
import * as nodeFs from "node:fs";
import * as os from "node:os";
import * as nodePath from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { emptySnapshot } from "../model/boards";
import type { BoardSnapshot } from "../model/types";
import { installFakeShell, type FakeShell } from "../test/fakeShell";
import { readBoardFile, writeBoardFile } from "./boardFile";
import { checkBoardFile, readBoardFileText, resetVaultFilesForTesting, saveBoardFile, scanVault } from "./vaultFiles";

const VAULT = "/vault";
const ID = "board-1-a";
let root: string;
let shell: FakeShell;

const disk = (rel: string) => nodePath.join(root, VAULT, rel);
const bytes = (rel: string) => nodeFs.readFileSync(disk(rel));
const trash = () => (nodeFs.existsSync(disk(".trash")) ? nodeFs.readdirSync(disk(".trash")) : []);
const board = { id: ID, name: "Notes", kind: "board", createdAt: Date.UTC(2026, 0, 1) };
const withEntries = (...texts: string[]): BoardSnapshot => ({
  ...emptySnapshot(),
  entries: texts.map((text, i) => ({ id: `u${i}`, text, trigger: null, nodeIds: [], provisional: false })),
});
const fileOf = (snapshot: BoardSnapshot, at = Date.UTC(2026, 0, 2)) => writeBoardFile(board, snapshot, at);
const save = (snapshot: BoardSnapshot, at?: number) => saveBoardFile(VAULT, ID, fileOf(snapshot, at), board.name);
const callsDuring = async <T>(run: () => Promise<T>) => {
  const before = shell.ipc.calls.length;
  const result = await run();
  return { result, calls: shell.ipc.calls.slice(before).map((c) => c.name) };
};

beforeEach(async () => {
  root = nodeFs.mkdtempSync(nodePath.join(os.tmpdir(), "tessivo-guarded-"));
  nodeFs.mkdirSync(nodePath.join(root, VAULT));
  shell = installFakeShell({ diskRoot: root });
  resetVaultFilesForTesting();
  nodeFs.writeFileSync(disk("notes.md"), fileOf(withEntries("予算")));
  await scanVault(VAULT);
  await readBoardFileText(VAULT, ID);
});
afterEach(() => {
  shell.uninstall();
  nodeFs.rmSync(root, { recursive: true, force: true });
});

describe("saving over a board file", () => {
  it("checks an unchanged board's file in one call and writes a change in one call", async () => {
    const unchanged = await callsDuring(() => save(withEntries("予算"), Date.UTC(2026, 0, 9)));
    expect(unchanged).toEqual({ result: { kind: "same" }, calls: ["plugin:fs|write_text_file_unless_changed"] });
    const changed = await callsDuring(() => save(withEntries("予算", "日程")));
    expect(changed).toEqual({ result: { kind: "written" }, calls: ["plugin:fs|write_text_file_unless_changed"] });
    expect(readBoardFile(bytes("notes.md").toString())!.snapshot.entries).toHaveLength(2);
  });

  it("leaves a line another program added to the body in the file, and copies it into the trash before the next change is written", async () => {
    const edited = bytes("notes.md").toString().replace("## 発言ログ\n", "## 発言ログ\n\n外で書いた一行\n");
    nodeFs.writeFileSync(disk("notes.md"), edited);
    expect(await save(withEntries("予算"))).toMatchObject({ kind: "outside", sameBoard: true });
    expect(bytes("notes.md").toString()).toBe(edited);
    // Checked again while unchanged: nothing is copied, nothing written.
    expect(await save(withEntries("予算"))).toEqual({ kind: "same" });
    expect(trash()).toEqual([]);

    const outcome = await save(withEntries("予算", "日程"));
    expect(outcome).toEqual({ kind: "kept", copy: `.trash/${trash()[0]}` });
    expect(bytes(`.trash/${trash()[0]}`).toString()).toBe(edited);
    expect(readBoardFile(bytes("notes.md").toString())!.snapshot.entries).toHaveLength(2);
  });

  it("gives an unchanged board the file's new data, and keeps another program's version beside Tessivo's when both changed", async () => {
    const theirs = fileOf(withEntries("予算", "同期で来た"), Date.UTC(2026, 0, 5));
    nodeFs.writeFileSync(disk("notes.md"), theirs);
    const outside = await save(withEntries("予算"));
    expect(outside).toMatchObject({ kind: "outside", sameBoard: false, text: theirs });

    const again = Buffer.from(theirs.replace("同期で来た", "もう一度") + "\n末尾の手書き\n");
    nodeFs.writeFileSync(disk("notes.md"), again);
    const conflict = await save(withEntries("予算", "ここでの編集"));
    expect(conflict).toMatchObject({ kind: "conflict" });
    const copy = conflict.kind === "conflict" ? conflict.copy : "";
    expect(copy).toMatch(/^notes \(conflict \d{4}-\d\d-\d\d \d{6}\)\.md$/);
    // The copy is a board of its own: every byte kept but its id.
    const copyId = /^tessivo-id: (.*)$/m.exec(bytes(copy).toString())?.[1];
    expect(copyId).toMatch(/^board-\d+-[a-z0-9]+$/);
    expect(copyId).not.toBe(ID);
    expect(Buffer.from(bytes(copy).toString().replace(copyId!, ID)).equals(again)).toBe(true);
    expect(readBoardFile(bytes("notes.md").toString())!.snapshot.entries.map((e) => e.text)).toEqual(["予算", "ここでの編集"]);
  });

  it("keeps a trash copy of a file with a second data block before writing over it, reading the first", async () => {
    const doubled = fileOf(withEntries("本物")) + "\n```tessivo-data\n{\"entries\":[]}\n```\n";
    nodeFs.writeFileSync(disk("notes.md"), doubled);
    resetVaultFilesForTesting();
    await scanVault(VAULT);
    const read = readBoardFile((await readBoardFileText(VAULT, ID))!)!;
    expect(read.snapshot.entries.map((e) => e.text)).toEqual(["本物"]);
    expect(await save(withEntries("本物", "追加"))).toMatchObject({ kind: "kept" });
    expect(bytes(`.trash/${trash()[0]}`).toString()).toBe(doubled);
  });

  it("takes this run's own write, still on its way, for no change of another program when the file is checked meanwhile", async () => {
    // A focus check while an autosave is in flight: its stamp is the one from before the write.
    const written = save(withEntries("予算", "日程"));
    const checked = checkBoardFile(VAULT, ID);
    expect(await written).toEqual({ kind: "written" });
    expect(await checked).toEqual({ kind: "same" });
    expect(await checkBoardFile(VAULT, ID)).toEqual({ kind: "same" });
    expect(readBoardFile(bytes("notes.md").toString())!.snapshot.entries).toHaveLength(2);
  });
});
