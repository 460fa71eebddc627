import { beforeEach, describe, expect, it, vi } from "vitest";
import { NativeError } from "../platform/ipc";
import { installFakeIpc } from "../platform/testing";
import { resetGraphStore, useGraphStore } from "./graphStore";
import { buildImportGraph, buildImportGraphInSlices, IMPORT_EDGE_STYLE, importLines } from "./textImport";
import { IMPORT_OUTSIDE_FOLDERS_MESSAGE, runTextImport, type TextImportDeps } from "./textImportRun";
import type { GraphNode } from "../model/types";

const MEETING = [
  "# 料金プランの打ち合わせ",
  "そもそも今日のゴールは新料金プランの方針決めです",
  "",
  "料金は月額制と年額制の二つを用意したい",
  "  あるいは従量課金という選択肢もある  ",
  "しかし従量課金は請求が複雑になる懸念があります",
  "つまり月額制と年額制で進めましょう",
  "# 以上",
].join("\r\n");

const tree = (edges: { source: string; target: string }[]) => edges.map((e) => `${e.source}>${e.target}`);

describe("importLines", () => {
  it("drops empty and comment lines and trims the rest", () => {
    expect(importLines("# 見出し\n\n  予算の確認  \n# 終わり")).toEqual(["予算の確認"]);
    expect(importLines(MEETING)).toHaveLength(5);
    expect(importLines("\n \n# only")).toEqual([]);
  });
});

describe("buildImportGraph", () => {
  it("gives each line its trigger, and parents from the triggers in reading order", () => {
    const layout = vi.fn((nodes: readonly GraphNode[], edges) => ({ nodes: [...nodes], edges: [...edges] }));
    const graph = buildImportGraph(importLines(MEETING), layout, 1_000);
    expect(graph.nodes.map((n) => [n.id, n.data.trigger])).toEqual([
      ["imp-node-1", "anchor"],
      ["imp-node-2", null],
      ["imp-node-3", "branch"],
      ["imp-node-4", "contrast"],
      ["imp-node-5", "summary"],
    ]);
    // Line 2 follows the anchor; the branch and the contrast become siblings under it; the summary hangs on the anchor.
    expect(tree(graph.edges)).toEqual([
      "imp-node-1>imp-node-2",
      "imp-node-1>imp-node-3",
      "imp-node-1>imp-node-4",
      "imp-node-1>imp-node-5",
    ]);
    expect(graph.edges[0]).toEqual({
      id: "e-imp-node-1-imp-node-2",
      source: "imp-node-1",
      target: "imp-node-2",
      sourceHandle: "bottom",
      targetHandle: "top",
      style: IMPORT_EDGE_STYLE,
    });
    expect(graph.nodes[2]).toEqual({
      id: "imp-node-3",
      type: "tessivoNode",
      position: { x: 0, y: 0 },
      data: {
        label: "あるいは従量課金という選択肢もある",
        trigger: "branch",
        lockedByUser: false,
        logId: "imp-3",
        utteranceId: "imp-3",
        updatedAt: 1_000,
      },
    });
    expect(graph.logIdToNodeId).toEqual({
      "imp-1": "imp-node-1",
      "imp-2": "imp-node-2",
      "imp-3": "imp-node-3",
      "imp-4": "imp-node-4",
      "imp-5": "imp-node-5",
    });
    expect(graph.entries[3]).toEqual({
      id: "imp-4",
      text: "しかし従量課金は請求が複雑になる懸念があります",
      trigger: "contrast",
      nodeIds: ["imp-node-4"],
    });
    expect(layout).toHaveBeenCalledTimes(1);
  });

  it("lays the nodes out as the lines' tree and keeps the import edges", () => {
    const graph = buildImportGraph(importLines(MEETING));
    expect(graph.nodes).toHaveLength(5);
    expect(new Set(graph.nodes.map((n) => `${n.position.x},${n.position.y}`)).size).toBe(5);
    expect(tree(graph.edges)).toHaveLength(4);
    // Not a drift column: the anchor stands above its four children, side by side.
    expect(graph.nodes.filter((n) => n.data.isDrift)).toEqual([]);
    const at = new Map(graph.nodes.map((n) => [n.id, n.position]));
    for (const e of graph.edges) expect(at.get(e.target)!.y).toBeGreaterThan(at.get(e.source)!.y);
    expect(new Set(graph.nodes.map((n) => n.position.x)).size).toBe(5);
  });

  it("builds the same graph in slices, reporting the lines done, as in one go", async () => {
    const lines = Array.from({ length: 1_000 }, (_, i) => (i % 10 === 0 ? `そもそも議題${i}について` : `議題${i}の詳細を話した`));
    const seen: number[] = [];
    let pauses = 0;
    const sliced = await buildImportGraphInSlices(
      lines,
      async () => void pauses++,
      (done, total) => seen.push(done / total),
      undefined,
      5,
    );
    expect(sliced).toEqual(buildImportGraph(lines, undefined, 5));
    expect(seen).toEqual([0, 0.4, 0.8, 1]);
    expect(pauses).toBe(4);
  });
});

describe("runTextImport", () => {
  const g = () => useGraphStore.getState();
  beforeEach(() => {
    resetGraphStore();
    useGraphStore.setState({
      nodes: [{ id: "old", type: "tessivoNode", position: { x: 0, y: 0 }, data: { label: "前の議題", trigger: null } }],
      liveNodeId: "live-node",
      undoStack: [{ nodes: [], edges: [], logIdToNodeId: {} }],
    });
  });

  function deps(confirm: boolean, extra: Partial<TextImportDeps> = {}) {
    const calls: string[] = [];
    const d: TextImportDeps = {
      askConfirm: vi.fn(async (message: string) => {
        calls.push(`confirm ${message}`);
        return confirm;
      }),
      resetRecording: () => calls.push("reset"),
      setImporting: (on) => calls.push(`importing ${on}`),
      setEntries: (entries) => calls.push(`entries ${entries.map((e) => e.id).join(",")}`),
      onLogReset: () => calls.push("log reset"),
      ...extra,
    };
    return { d, calls };
  }

  it("imports the chosen file through the dialog and file plugins after the confirmation", async () => {
    const ipc = installFakeIpc();
    ipc.on("plugin:dialog|open", () => "/home/me/meeting.txt");
    ipc.on("plugin:fs|read_text_file", ({ path }) => (path === "/home/me/meeting.txt" ? MEETING : ""));
    const { d, calls } = deps(true);
    await expect(runTextImport(d)).resolves.toBe(true);
    expect(ipc.calls[0].args).toEqual({
      options: { multiple: false, directory: false, filters: [{ name: "テキスト", extensions: ["txt", "md"] }] },
    });
    expect(calls).toEqual([
      "confirm 5行のログを読み込んでグラフ化します。\n現在のボードは消去されます。",
      "reset",
      "importing true",
      "entries imp-1,imp-2,imp-3,imp-4,imp-5",
      "log reset",
      "importing false",
    ]);
    expect(g().nodes.map((n) => n.id).sort()).toEqual(["imp-node-1", "imp-node-2", "imp-node-3", "imp-node-4", "imp-node-5"]);
    expect(g().logIdToNodeId["imp-5"]).toBe("imp-node-5");
    expect(g().liveNodeId).toBeNull();
    expect(g().undoStack).toHaveLength(1);
  });

  it("imports a file of comments around one line as one node", async () => {
    const { d, calls } = deps(true, {
      chooseFile: async () => "/tmp/a.md",
      readText: async () => "# 議事録\n\n予算を来週までに確定する\n# 以上",
    });
    await runTextImport(d);
    expect(calls[0]).toBe("confirm 1行のログを読み込んでグラフ化します。\n現在のボードは消去されます。");
    expect(g().nodes.map((n) => [n.id, n.data.logId])).toEqual([["imp-node-1", "imp-1"]]);
  });

  it.each<[string, Partial<TextImportDeps>]>([
    ["a cancelled dialog", { chooseFile: async () => null }],
    ["an unreadable file", { chooseFile: async () => "/x.txt", readText: () => Promise.reject("Permission denied") }],
    ["a file of comments and empty lines", { chooseFile: async () => "/x.txt", readText: async () => "# a\n\n   \n#b" }],
  ])("changes nothing for %s and asks nothing", async (_what, extra) => {
    const before = g();
    const { d, calls } = deps(true, extra);
    await expect(runTextImport(d)).resolves.toBe(false);
    expect(calls).toEqual([]);
    expect(g()).toBe(before);
  });

  it.each([
    ["a refusal of the scope", new NativeError("forbidden path: /etc/meeting.txt", "scope-refused"), [IMPORT_OUTSIDE_FOLDERS_MESSAGE]],
    ["a refusal in other words", new NativeError("outside the grants", "scope-refused"), [IMPORT_OUTSIDE_FOLDERS_MESSAGE]],
    ["the refusal's text without its kind", "forbidden path: /etc/meeting.txt", []],
    ["another failure", "Permission denied", []],
  ])("for %s of the file read, tells the user only when the file lies outside the folders it may read", async (_what, failure, said) => {
    const ipc = installFakeIpc();
    ipc.on("plugin:dialog|open", () => "/etc/meeting.txt");
    ipc.on("plugin:fs|read_text_file", () => {
      throw failure;
    });
    const notices: string[] = [];
    const { d, calls } = deps(true, { notify: (t) => notices.push(t) });
    await expect(runTextImport(d)).resolves.toBe(false);
    expect(notices).toEqual(said);
    expect(calls).toEqual([]);
    ipc.uninstall();
  });

  it("reports the lines done while it runs and clears the progress at the end", async () => {
    const progress: unknown[] = [];
    const lines = Array.from({ length: 900 }, (_, i) => `議題${i}について話した`).join("\n");
    const { d } = deps(true, { chooseFile: async () => "/x.txt", readText: async () => lines, setProgress: (p) => progress.push(p) });
    await expect(runTextImport(d)).resolves.toBe(true);
    expect(progress).toEqual([
      { done: 0, total: 900 },
      { done: 400, total: 900 },
      { done: 800, total: 900 },
      { done: 900, total: 900 },
      null,
    ]);
    expect(g().nodes).toHaveLength(900);
  });

  it("changes nothing when the confirmation is declined", async () => {
    const before = g();
    const { d, calls } = deps(false, { chooseFile: async () => "/x.txt", readText: async () => MEETING });
    await expect(runTextImport(d)).resolves.toBe(false);
    expect(calls).toHaveLength(1);
    expect(g()).toBe(before);
  });

  it("ends the import when applying the graph fails", async () => {
    let applied = 0;
    const { d, calls } = deps(true, {
      chooseFile: async () => "/x.txt",
      readText: async () => MEETING,
      applyGraph: () => {
        if (++applied === 2) throw new Error("boom");
      },
    });
    await expect(runTextImport(d)).resolves.toBe(false);
    expect(calls.at(-1)).toBe("importing false");
    expect(calls).not.toContain("log reset");
  });
});
