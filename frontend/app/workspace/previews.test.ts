import { describe, expect, it } from "vitest";
import { emptySnapshot } from "../../model/boards";
import type { BoardMeta, BoardSnapshot, GraphNode, GraphNodeData } from "../../model/types";
import { computePreviews, previewOf } from "./previews";

const node = (label: string, data: Partial<GraphNodeData> = {}): GraphNode => ({
  id: `n-${label}`,
  type: "tessivoNode",
  position: { x: 0, y: 0 },
  data: { label, trigger: null, ...data },
});
const snap = (nodes: GraphNode[], markdown?: string): BoardSnapshot => ({
  ...emptySnapshot(),
  nodes,
  ...(markdown === undefined ? {} : { transcript: { markdown, lastFormattedRawId: null, protectedRanges: [], lastFormattedAt: 0 } }),
});
const board = (id: string): BoardMeta => ({ id, name: id, kind: "board", createdAt: 1, updatedAt: 1 });

describe("home-view previews", () => {
  it("count and label only the meeting's own nodes: no live, sticker or image node; five labels of 24 characters at most", () => {
    const nodes = [
      node("live", { isLive: true }),
      node("sticker", { isSticker: true }),
      node("image", { imageData: "data:image/png;base64,AA" }),
      node(""),
      node("", { trigger: "anchor" }),
      ...["あ".repeat(30), "一", "二", "三", "四"].map((l) => node(l)),
    ];
    expect(previewOf(snap(nodes))).toEqual({ nodeCount: 7, topLabels: ["あ".repeat(24), "一", "二", "三"] });
  });

  it("the minutes text goes in as one line of at most 80 characters", () => {
    expect(previewOf(snap([], "# 議事録\n\n  決定\t事項  ")).transcriptPreview).toBe("# 議事録 決定 事項");
    expect(previewOf(snap([], "字".repeat(100))).transcriptPreview).toHaveLength(80);
    expect(previewOf(snap([], "")).transcriptPreview).toBeUndefined();
  });

  it("the active board shows its live state, another its snapshot, else its file as scanned, else nothing", () => {
    const fromFiles = { c: { nodeCount: 9, topLabels: ["ファイル"] }, a: { nodeCount: 1, topLabels: ["古い"] } };
    const out = computePreviews(["a", "b", "c", "d"].map(board), { a: snap([node("保存済み")]), b: snap([node("B")]) }, "a", snap([node("今")]), fromFiles);
    expect(out).toEqual({
      a: { nodeCount: 1, topLabels: ["今"] },
      b: { nodeCount: 1, topLabels: ["B"] },
      c: { nodeCount: 9, topLabels: ["ファイル"] },
    });
  });
});
