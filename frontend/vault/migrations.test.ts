import { beforeEach, describe, expect, it } from "vitest";
import { installFakeShell, MemoryFs, type FakeShell } from "../test/fakeShell";
import { readBoardFile } from "./boardFile";
import { LEGACY_BOARDS_KEY, migrateIndexJson, migrateLocalStorageBoards } from "./migrations";
import { readWorkspace } from "./vaultFolder";
import { boardPathOf, resetVaultFilesForTesting, scanVault } from "./vaultFiles";

const VAULT = "/vault";
let shell: FakeShell;
const names = () => (shell.fs as MemoryFs).list(VAULT).map((e) => e.name);
const boardFile = (id: string) => `---\ntessivo-kind: board\ntessivo-id: ${id}\ntitle: t\ncreated: 2026-01-01T00:00:00.000Z\nupdated: 2026-01-01T00:00:00.000Z\n---\n\n\n\n\`\`\`tessivo-data\n{}\n\`\`\`\n`;

beforeEach(() => {
  shell = installFakeShell();
  shell.fs.mkdir(VAULT, true);
  resetVaultFilesForTesting();
});

describe("migrateIndexJson", () => {
  it("renames id-named files after their boards, restores the workspace and removes the index", async () => {
    shell.writeText(`${VAULT}/board-1-aaaaa.md`, boardFile("board-1-aaaaa"));
    shell.writeText(`${VAULT}/board-2-bbbbb.md`, boardFile("board-2-bbbbb"));
    shell.writeText(`${VAULT}/plan.md`, "someone else's plan");
    shell.writeText(
      `${VAULT}/index.json`,
      JSON.stringify({
        openTabIds: ["board-2-bbbbb"],
        activeBoardId: "board-2-bbbbb",
        boards: [
          { id: "board-1-aaaaa", name: "Plan" },
          { id: "board-2-bbbbb", name: "Plan" },
          { id: "board-3-ccccc", name: "Missing" },
        ],
      }),
    );
    expect(await migrateIndexJson(VAULT)).toBe(true);
    expect(names().sort()).toEqual(["plan-2.md", "plan-3.md", "plan.md"]);
    expect(shell.readText(`${VAULT}/plan.md`)).toBe("someone else's plan");
    expect(boardPathOf("board-2-bbbbb")).toBe("plan-3.md");
    expect(readWorkspace()).toEqual({ openTabIds: ["board-2-bbbbb"], activeBoardId: "board-2-bbbbb" });
    expect(await migrateIndexJson(VAULT)).toBe(false);
  });

  it("never builds a path from an id that is not a board id", async () => {
    shell.writeText("/secret.md", "keep me");
    shell.writeText(`${VAULT}/index.json`, JSON.stringify({ boards: [{ id: "../secret", name: "x" }, { id: 7, name: "y" }] }));
    expect(await migrateIndexJson(VAULT)).toBe(true);
    expect(shell.readText("/secret.md")).toBe("keep me");
    expect(names()).toEqual([]);
  });

  it("leaves an index that does not parse", async () => {
    shell.writeText(`${VAULT}/index.json`, "{ nope");
    expect(await migrateIndexJson(VAULT)).toBe(false);
    expect(names()).toEqual(["index.json"]);
  });
});

describe("migrateLocalStorageBoards", () => {
  const legacy = (boards: unknown[], snapshots: Record<string, unknown> = {}, activeBoardId?: string) =>
    localStorage.setItem(LEGACY_BOARDS_KEY, JSON.stringify({ state: { boards, snapshots, activeBoardId } }));

  it("writes each board as a file and removes the key", async () => {
    legacy(
      [
        { id: "board-1-a", name: "週次 定例", createdAt: Date.UTC(2025, 0, 1) },
        { id: "board-2-b", name: "議事録 1", kind: "transcript", createdAt: Date.UTC(2025, 0, 2) },
      ],
      {
        "board-1-a": { nodes: [{ id: "n", type: "tessivoNode", position: { x: 0, y: 0 }, data: { label: "x", trigger: null } }] },
        "board-2-b": { transcript: { markdown: "# m", lastFormattedRawId: null, protectedRanges: [], lastFormattedAt: 0 } },
      },
      "board-2-b",
    );
    await migrateLocalStorageBoards(VAULT);
    expect(names().sort()).toEqual(["議事録-1.md", "週次-定例.md"].sort());
    const graph = readBoardFile(shell.readText(`${VAULT}/週次-定例.md`))!;
    expect(graph.meta).toMatchObject({ id: "board-1-a", kind: "board", title: "週次 定例", createdAt: Date.UTC(2025, 0, 1) });
    expect(graph.snapshot.nodes).toHaveLength(1);
    expect(readBoardFile(shell.readText(`${VAULT}/議事録-1.md`))!.snapshot.transcript!.markdown).toBe("# m");
    expect(readWorkspace()).toEqual({ openTabIds: ["board-2-b"], activeBoardId: "board-2-b" });
    expect(localStorage.getItem(LEGACY_BOARDS_KEY)).toBeNull();
  });

  it("skips boards that already have a file and goes on past a failing one, keeping the key", async () => {
    shell.writeText(`${VAULT}/done.md`, boardFile("board-1-a"));
    legacy([
      { id: "board-1-a", name: "Done", createdAt: 1 },
      { id: "board-2-b", name: "Fails", createdAt: 2 },
      { id: "board-3-c", name: "Works", createdAt: 3 },
    ]);
    const stop = shell.failWhen("plugin:fs|write_text_file_unless_changed", (a) => String(a.path).endsWith("/fails.md"));
    await migrateLocalStorageBoards(VAULT);
    expect(names().sort()).toEqual(["done.md", "works.md"]);
    expect(localStorage.getItem(LEGACY_BOARDS_KEY)).not.toBeNull();
    expect(readWorkspace()).toEqual({ openTabIds: ["board-1-a"], activeBoardId: "board-1-a" });

    stop();
    resetVaultFilesForTesting();
    await migrateLocalStorageBoards(VAULT);
    expect(names().sort()).toEqual(["done.md", "fails.md", "works.md"]);
    expect(localStorage.getItem(LEGACY_BOARDS_KEY)).toBeNull();
    expect((await scanVault(VAULT)).map((b) => b.id).sort()).toEqual(["board-1-a", "board-2-b", "board-3-c"]);
  });

  it("writes a board without a valid creation time", async () => {
    legacy([{ id: "board-1-a", name: "No time" }]);
    await migrateLocalStorageBoards(VAULT);
    expect(names()).toEqual(["no-time.md"]);
    expect(localStorage.getItem(LEGACY_BOARDS_KEY)).toBeNull();
  });

  it("does nothing without the key or without boards", async () => {
    await migrateLocalStorageBoards(VAULT);
    legacy([]);
    await migrateLocalStorageBoards(VAULT);
    expect(names()).toEqual([]);
  });
});
