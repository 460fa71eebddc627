import { beforeEach, describe, expect, it, vi } from "vitest";
import type { ExtractedNode } from "../ai/extractionParser";
import { resetBoardStore, useBoardStore } from "../session/boardStore";
import { resetGraphStore, useGraphStore } from "./graphStore";
import { processBatch, type BatchHost, type BufferedUtterance } from "./processBatch";
import type { ExtractionResult } from "./processBatchExtract";
import type { GraphEdge, GraphNode, LogEntry, NodeTrigger } from "../model/types";

const BOARD = "board-1-abcde";
const T1 = "topic-1-aaaaa";
const T2 = "topic-2-bbbbb";

interface FakeHost extends BatchHost {
  entries: LogEntry[];
  ready: string[];
  errors: string[];
  aiUses: number;
  createdCount: number;
  analyzing: number;
  outlines: string[];
}

function host(reply: ExtractionResult | (() => Promise<ExtractionResult>), current: string | null = T1): FakeHost {
  const h: FakeHost = {
    entries: [],
    ready: [],
    errors: [],
    aiUses: 0,
    createdCount: 0,
    analyzing: 0,
    outlines: [],
    currentTopicId: () => current,
    markTopicReady: (t) => void h.ready.push(t),
    upsertLogEntries: (es) => void h.entries.push(...es),
    countAiUse: () => void h.aiUses++,
    showAiError: (t) => void h.errors.push(t),
    countCreated: () => void h.createdCount++,
    beginAnalysis: () => void h.analyzing++,
    endAnalysis: () => void h.analyzing--,
    extract: (_text, outline) => {
      h.outlines.push(outline);
      return typeof reply === "function" ? reply() : Promise.resolve(reply);
    },
  };
  return h;
}

const ai = (...nodes: ExtractedNode[]): ExtractionResult => ({ nodes, usedAI: true });
const ex = (label: string, trigger: NodeTrigger | null = null, position?: string): ExtractedNode =>
  position === undefined ? { label, trigger } : { label, trigger, position };
const batch = (topicId: string | null, ...texts: string[]): BufferedUtterance[] =>
  texts.map((text, i) => ({ id: `u-${i + 1}`, text, topicId }));

function seed(nodes: [string, string, Partial<GraphNode["data"]>?][], edges: [string, string][] = []): void {
  useGraphStore.setState({
    nodes: nodes.map(([id, label, data]) => ({ id, type: "tessivoNode", position: { x: 0, y: 0 }, data: { label, trigger: null, updatedAt: Date.now(), ...data } })),
    edges: edges.map(
      ([s, t]): GraphEdge => ({ id: `e-${s}-${t}`, source: s, target: t, data: { kind: "structure" } }),
    ),
  });
}

const nodes = () => useGraphStore.getState().nodes;
const byLabel = (label: string) => nodes().find((n) => n.data.label === label)!;
const parentOf = (id: string) => useGraphStore.getState().edges.find((e) => e.target === id && e.data?.kind === "structure")?.source;

beforeEach(() => {
  resetGraphStore();
  resetBoardStore();
  useBoardStore.setState({
    boards: [{ id: BOARD, name: "ボード 1", kind: "board", createdAt: 1, updatedAt: 1 }],
    openTabIds: [BOARD],
    activeBoardId: BOARD,
  });
});

describe("placing new nodes", () => {
  it("on an empty graph puts the model's child under the new root it names, through the topic anchor", async () => {
    const h = host(ai(ex("予算の見直し", "anchor", "1"), ex("人員の追加採用", null, "1-1")));
    await processBatch(batch(T1, "予算を見直したい", "人員も足りない"), h);
    expect(h.outlines).toEqual(["なし"]);
    const a = byLabel("予算の見直し");
    const b = byLabel("人員の追加採用");
    expect(a.data.trigger).toBe("anchor");
    expect(parentOf(a.id)).toBeUndefined();
    expect(parentOf(b.id)).toBe(a.id);
    expect([a.data.topicId, b.data.topicId]).toEqual([T1, T1]);
    expect(a.data.logId).toMatch(/^batch-\d+-[0-9a-z]{5}$/);
    expect(h.createdCount).toBe(2);
    expect(h.aiUses).toBe(1);
    expect(h.ready).toEqual([T1]);
    expect(h.entries).toEqual([
      { id: "u-1", text: "予算を見直したい", trigger: null, nodeIds: [a.id, b.id], provisional: false, batchId: a.data.logId },
      { id: "u-2", text: "人員も足りない", trigger: null, nodeIds: [a.id, b.id], provisional: false, batchId: a.data.logId },
    ]);
    expect(h.analyzing).toBe(0);
  });

  it("places a node under the node its position code names in the outline", async () => {
    seed([["n1", "リリース日程の確定", { topicId: T1, trigger: "anchor" }], ["n2", "テスト工程の短縮", { topicId: T1 }]], [["n1", "n2"]]);
    const h = host(ai(ex("品質の懸念", "contrast", "1-1-1")));
    await processBatch(batch(T1, "品質が心配"), h);
    expect(h.outlines).toEqual(["1. リリース日程の確定\n  1-1. テスト工程の短縮"]);
    expect(parentOf(byLabel("品質の懸念").id)).toBe("n2");
  });

  it("makes the first node of an anchorless topic its anchor, and later batches hang under it", async () => {
    await processBatch(batch(T1, "x"), host(ai(ex("予算の見直し"), ex("人員の追加採用"))));
    const a = byLabel("予算の見直し");
    expect(a.data.trigger).toBe("anchor");
    expect(parentOf(byLabel("人員の追加採用").id)).toBe(a.id);

    await processBatch(batch(T1, "y"), host(ai(ex("新規顧客の獲得"))));
    const c = byLabel("新規顧客の獲得");
    expect(c.data.trigger).toBeNull();
    expect(parentOf(c.id)).toBe(a.id);
  });

  it("gives no automatic anchor when the first node has a trigger: it joins the topic's last node", async () => {
    seed([["n1", "リリース日程の確定", { topicId: T1 }], ["n2", "会議メモ共有", { topicId: T2 }]]);
    await processBatch(batch(T1, "x"), host(ai(ex("品質の懸念", "contrast"), ex("テスト工程の短縮"))));
    const c = byLabel("品質の懸念");
    const d = byLabel("テスト工程の短縮");
    expect([c.data.trigger, d.data.trigger]).toEqual(["contrast", null]);
    expect(parentOf(c.id)).toBe("n1");
    expect(parentOf(d.id)).toBe(c.id);
  });

  it("drops a parent of another topic: the node stays a root of its own topic", async () => {
    seed([["n1", "リリース日程の確定", { topicId: T1, trigger: "anchor" }]]);
    await processBatch(batch(T2, "x"), host(ai(ex("会議メモ共有", "branch", "1-1"))));
    const n = byLabel("会議メモ共有");
    expect(parentOf(n.id)).toBeUndefined();
    expect(n.data.topicId).toBe(T2);
  });

  it("uses the pipeline's current topic for a batch buffered without one", async () => {
    await processBatch(batch(null, "x"), host(ai(ex("予算の見直し")), T2));
    expect(byLabel("予算の見直し").data.topicId).toBe(T2);
  });
});

describe("labels the graph already has", () => {
  it("strengthens and moves the existing node instead of adding one", async () => {
    seed([
      ["n1", "リリース日程の確定", { trigger: "anchor" }],
      ["n2", "ノード整理の自動化", { vitality: 0.9 }],
    ]);
    const h = host(ai(ex("ノード整理", null, "1-1")));
    await processBatch(batch(T1, "ノード整理"), h);
    expect(nodes()).toHaveLength(2);
    expect(byLabel("ノード整理の自動化").data.vitality).toBe(1);
    expect(parentOf("n2")).toBe("n1");
    expect(h.createdCount).toBe(0);
    expect(h.entries).toEqual([]);
  });

  it("matches a label made earlier in the same reply, and skips unusable labels", async () => {
    const h = host(ai(ex("会議メモ共有"), ex("会議メモの共有方法"), ex("予算"), ex("  ")));
    await processBatch(batch(T1, "x"), h);
    expect(nodes().map((n) => n.data.label)).toEqual(["会議メモ共有"]);
  });
});

describe("failures and guards", () => {
  it("a model failure makes no node, reports its text and leaves the log alone", async () => {
    const h = host({ nodes: [], usedAI: false, aiError: "batchScoreUtterances timeout after 45000ms" });
    await processBatch(batch(T1, "予算を見直したい"), h);
    expect(nodes()).toEqual([]);
    expect(h.errors).toEqual(["batchScoreUtterances timeout after 45000ms"]);
    expect(h.entries).toEqual([]);
    expect(h.aiUses).toBe(0);
    expect(h.analyzing).toBe(0);
  });

  it("drops an answer that arrives after a board switch", async () => {
    let answer!: (r: ExtractionResult) => void;
    const h = host(() => new Promise((r) => (answer = r)));
    const running = processBatch(batch(T1, "x"), h);
    expect(h.analyzing).toBe(1);
    useBoardStore.setState({ activeBoardId: "board-2-fghij" });
    answer(ai(ex("予算の見直し")));
    await running;
    expect(nodes()).toEqual([]);
    expect(h.analyzing).toBe(0);
  });

  it("ends its analysis when the extraction throws", async () => {
    const h = host(() => Promise.reject(new Error("boom")));
    await expect(processBatch(batch(T1, "x"), h)).rejects.toThrow("boom");
    expect(h.analyzing).toBe(0);
  });
});

describe("rule-based extraction with the model switched off", () => {
  it("turns three clear clauses into at most three nodes, the first an anchor", async () => {
    localStorage.setItem("tessivo_ai_enabled", "false");
    const fetchSpy = vi.spyOn(globalThis, "fetch");
    const h = host(ai());
    delete h.extract;
    await processBatch(
      batch(T1, "来月のリリース日程を確定したい。ただしテスト工程が足りないので品質が心配です", "まずは予算の再配分を検討しましょう"),
      h,
    );
    const labels = nodes().map((n) => n.data.label);
    expect(labels.length).toBeGreaterThan(0);
    expect(labels.length).toBeLessThanOrEqual(3);
    expect(labels).toContain("テスト工程が足りない");
    expect(nodes()[0].data.trigger).toBe("anchor");
    expect(h.aiUses).toBe(0);
    expect(fetchSpy).not.toHaveBeenCalled();
  });
});
