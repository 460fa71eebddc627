import { beforeEach, describe, expect, it } from "vitest";
import { labelSimilarity } from "../text/tokens";
import { findDuplicateGroups } from "./consolidate";
import { resetGraphStore, useGraphStore } from "./graphStore";
import type { GraphEdge, GraphNode } from "../model/types";
import { timeRatio } from "../test/timeRatio";

function node(id: string, label: string, extra: Partial<GraphNode["data"]> = {}): GraphNode {
  return { id, type: "tessivoNode", position: { x: 0, y: 0 }, data: { label, trigger: null, ...extra } };
}
const edge = (source: string, target: string): GraphEdge => ({ id: `e-${source}-${target}`, source, target });
const nodes = (...labels: string[]) => labels.map((l, i) => node(`n${i + 1}`, l));

describe("duplicate groups", () => {
  it.each<[string, string[], { ids: string[]; label: string }[]]>([
    ["contained label, shorter of 6", ["会議メモ共有", "会議メモ共有の件"], [{ ids: ["n1", "n2"], label: "会議メモ共有の件" }]],
    ["shorter of 2 and similarity 1/3", ["UI", "UI改善"], []],
    ["equal labels of two characters", ["予算", "予算"], [{ ids: ["n1", "n2"], label: "予算" }]],
    ["equal after trimming", [" 採用計画 ", "採用計画"], [{ ids: ["n1", "n2"], label: "採用計画" }]],
    [
      "a chain where the ends do not match",
      ["顧客管理", "天気", "顧客管理システム", "システム"],
      [{ ids: ["n1", "n3", "n4"], label: "顧客管理システム" }],
    ],
    ["similar by tokens", ["API連携の優先度", "api連携の優先度を"], [{ ids: ["n1", "n2"], label: "api連携の優先度を" }]],
    [
      "groups in order of first appearance, earliest of the longest labels",
      ["日程", "予算案A", "日程", "予算案B", "予算案"],
      [
        { ids: ["n1", "n3"], label: "日程" },
        { ids: ["n2", "n4", "n5"], label: "予算案A" },
      ],
    ],
  ])("%s", (_what, labels, groups) => expect(findDuplicateGroups(nodes(...labels))).toEqual(groups));

  it("leaves out live, sticker, image, locked and blank nodes", () => {
    const graph = [
      node("a", "採用計画"),
      node("live-node", "採用計画", { isLive: true }),
      node("s", "採用計画", { isSticker: true }),
      node("i", "採用計画", { imageData: "data:image/png;base64," }),
      node("m", "採用計画", { lockedByUser: true, logId: "merged-m" }),
      node("b", "  "),
      node("c", "  "),
    ];
    expect(findDuplicateGroups(graph)).toEqual([]);
  });

  it("finds through its indexes exactly what comparing every pair finds", () => {
    const words = ["予算", "会議", "メモ", "共有", "の", "と", "ツール", "UI", "改善", "自動", "整理", "案", "・"];
    let seed = 11;
    const random = () => ((seed = (seed * 1103515245 + 12345) % 2 ** 31) / 2 ** 31);
    for (let round = 0; round < 15; round++) {
      const labels = Array.from({ length: 30 }, () =>
        Array.from({ length: 1 + Math.floor(random() * 4) }, () => words[Math.floor(random() * words.length)]).join(""),
      );
      for (const threshold of [0.34, 0.62, 1]) {
        expect(findDuplicateGroups(nodes(...labels), threshold)).toEqual(
          findDuplicateGroups(nodes(...labels), threshold, (a, b) => labelSimilarity(a, b)),
        );
      }
    }
  }, 30_000);

  it("plans thousands of nodes without comparing every pair", () => {
    // Labels of three two-kanji words; every pair compared this way takes tens of seconds.
    const kanji = [..."採用予算日程品質検索認証決済通知会議資料顧客営業開発設計運用監視障害対策改善計画目標売上費用契約"];
    const word = (k: number) => kanji[k % kanji.length] + kanji[Math.floor(k / kanji.length) % kanji.length];
    const graph = (count: number) =>
      Array.from({ length: count }, (_, i) => node(`n${i}`, `${word(i * 7 + 3)}の${word(i * 13 + 5)}と${word(i * 31 + 1)}`));
    const [small, large] = [graph(1_000), graph(4_000)];
    const ratio = timeRatio(
      () => void findDuplicateGroups(large, 0.62, labelSimilarity),
      () => void findDuplicateGroups(small, 0.62, labelSimilarity),
      3,
    );
    expect(findDuplicateGroups(large, 0.62, labelSimilarity).length).toBeGreaterThan(0);
    // Four times the nodes: 16 times the pairs when every pair is compared.
    expect(ratio).toBeLessThan(10);
  }, 30_000);
});

describe("consolidateDuplicates", () => {
  const g = () => useGraphStore.getState();
  beforeEach(() => resetGraphStore());

  it("merges into one locked node with the longest label and moves the edges to it", () => {
    useGraphStore.setState({
      nodes: [node("root", "議題"), node("a", "会議メモ共有"), node("b", "会議メモ共有の件"), node("c", "天気")],
      edges: [edge("root", "a"), edge("root", "b"), edge("a", "b"), edge("b", "c")],
    });
    expect(g().consolidateDuplicates()).toEqual({ clusters: 1, merged: 1 });
    const merged = g().nodes.find((n) => n.data.label === "会議メモ共有の件")!;
    expect(g().nodes.map((n) => n.data.label)).toEqual(expect.arrayContaining(["議題", "天気", "会議メモ共有の件"]));
    expect(g().nodes).toHaveLength(3);
    expect(merged.data).toMatchObject({ lockedByUser: true, logId: `merged-${merged.id}`, analysisStage: "committed" });
    const links = g().edges.map((e) => `${e.source}>${e.target}`);
    expect(links).toContain(`root>${merged.id}`);
    expect(links).toContain(`${merged.id}>c`);
    expect(links.filter((l) => l === `root>${merged.id}`)).toHaveLength(1);
  });

  it("merges every group in one step: one undo point takes the whole pass back", () => {
    const before = [node("a", "採用計画"), node("b", "採用計画"), node("c", "予算"), node("d", "予算"), node("e", "天気")];
    useGraphStore.setState({ nodes: before, edges: [edge("a", "c"), edge("e", "b")] });
    expect(g().consolidateDuplicates()).toEqual({ clusters: 2, merged: 2 });
    expect(g().undoStack).toHaveLength(1);
    expect(g().undoStack[0].nodes).toEqual(before);
    const [plan, budget] = ["採用計画", "予算"].map((l) => g().nodes.find((n) => n.data.label === l)!);
    expect(g().edges.map((e) => `${e.id} ${e.source}>${e.target}`).sort()).toEqual(
      [`e-a-c-m-m ${plan.id}>${budget.id}`, `e-e-b-m e>${plan.id}`].sort(),
    );
    expect(g().editingNodeId).toBeNull();
    g().undo();
    expect(g().nodes).toEqual(before);
    expect(g().undoStack).toEqual([]);
  });

  it("never merges a merged node again, and changes nothing when nothing matches", () => {
    useGraphStore.setState({ nodes: [node("a", "採用計画"), node("b", "採用計画")] });
    g().consolidateDuplicates();
    const afterFirst = g().nodes;
    useGraphStore.setState({ nodes: [...afterFirst, node("c", "採用計画")], undoStack: [] });
    expect(g().consolidateDuplicates()).toEqual({ clusters: 0, merged: 0 });
    expect(g().undoStack).toEqual([]);
  });

  it("consolidates a graph of thousands of nodes with a few dozen duplicates quickly", () => {
    // Every merge walks the whole graph, so the pass grows with groups × nodes; a meeting
    // yields a few groups per pass, never thousands.
    const repeated = ["予算の見直し", "採用計画", "品質基準", "検索機能"];
    const graph = Array.from({ length: 2_000 }, (_, i) =>
      node(`n${i}`, i % 50 === 0 ? repeated[(i / 50) % 4] : `議題${String(i).padStart(4, "0")}`),
    );
    useGraphStore.setState({ nodes: graph });
    // How its time grows with the graph is the next test's.
    expect(g().consolidateDuplicates()).toEqual({ clusters: 4, merged: 36 });
    expect(g().nodes).toHaveLength(2_000 - 36);
  }, 30_000);

  it("consolidates thousands of groups in one pass, in time that grows about as the graph", () => {
    // About 5 in 7 nodes have duplicates, in groups of 3 or 4, with tree edges between them.
    const load = (count: number) => {
      const groups = Math.round(count * 0.28);
      const graph = Array.from({ length: count }, (_, i) => {
        const label = i % 7 < 5 ? `議題${String(i % groups).padStart(5, "0")}番` : `話題${String(i).padStart(5, "0")}`;
        return node(`n${i}`, label, { updatedAt: Date.now() });
      });
      const links = Array.from({ length: count - 1 }, (_, i) => edge(`n${Math.floor(i / 3)}`, `n${i + 1}`));
      resetGraphStore();
      useGraphStore.setState({ nodes: graph, edges: links });
    };
    // Both sizes back to back, each loaded before its timed part.
    const consolidate = (count: number) => ({ prepare: () => load(count), run: () => void g().consolidateDuplicates() });
    const ratio = timeRatio(consolidate(5_000), consolidate(1_250), 7);
    const result = { clusters: 0, merged: 0 };
    load(5_000);
    Object.assign(result, g().consolidateDuplicates());
    expect(result.clusters).toBeGreaterThan(900);
    expect(g().nodes).toHaveLength(5_000 - result.merged);
    expect(g().undoStack).toHaveLength(1);
    // Four times the nodes: about 4.5 times the work when it grows as n log n, 16 as n².
    expect(ratio).toBeLessThan(10);
  }, 60_000);

  it("does nothing on a graph of stickers, images and locked nodes", () => {
    const graph = [
      node("s", "メモ", { isSticker: true }),
      node("t", "メモ", { isSticker: true }),
      node("i", "", { imageData: "data:" }),
      node("j", "", { imageData: "data:" }),
      node("l", "メモ", { lockedByUser: true }),
    ];
    useGraphStore.setState({ nodes: graph });
    expect(g().consolidateDuplicates()).toEqual({ clusters: 0, merged: 0 });
    expect(g().nodes).toBe(graph);
    expect(g().undoStack).toEqual([]);
  });
});
