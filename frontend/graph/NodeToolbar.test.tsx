import { beforeEach, describe, expect, it } from "vitest";
import { useBoardStore } from "../session/boardStore";
import { resetGraphStore, useGraphStore } from "./graphStore";
import { addKnowledgeNote, addKnowledgeTree, NOT_FOUND_TEXT } from "./knowledgeActions";
import type { KnowledgeResult } from "./knowledgeLookup";
import { isEdgeDashed, sizeIsLarge, styleForEdgeOption, swatchChoice } from "./nodeToolbarModel";
import type { GraphNode } from "../model/types";

const g = () => useGraphStore.getState();
const result: KnowledgeResult = {
  definition: "📖 予算とは計画である",
  facts: [{ label: "年度ごとに組む" }, { label: "承認が要る" }],
  primarySourceUrl: "https://ja.wikipedia.org/wiki/予算",
  source: "wikipedia",
};
const node = (data: Partial<GraphNode["data"]>) => ({ id: "n", position: { x: 0, y: 0 }, data: { label: "x", trigger: null, ...data } }) as GraphNode;

beforeEach(() => resetGraphStore());

describe("toolbar choices", () => {
  it("marks and sizes by the custom field first, then the trigger", () => {
    expect(swatchChoice(node({ trigger: "branch" }))).toBe("branch");
    expect(swatchChoice(node({ trigger: "branch", customAccent: null }))).toBeNull();
    expect(sizeIsLarge(node({ trigger: "anchor" }))).toBe(true);
    expect(sizeIsLarge(node({ trigger: "anchor", customLarge: false }))).toBe(false);
  });

  it("styles edges by option and reads the dash from the first edge", () => {
    expect(styleForEdgeOption(null)).toEqual({ stroke: "rgb(168, 168, 178)", strokeWidth: 1.35, opacity: 0.5 });
    expect(styleForEdgeOption("contrast")).toEqual({ stroke: "rgb(255, 107, 138)", strokeWidth: 1.5, opacity: 1 });
    expect([undefined, "none", "5 4"].map((d) => isEdgeDashed({ style: { strokeDasharray: d } }))).toEqual([false, false, true]);
  });
});

describe("knowledge actions", () => {
  it("adds a definition node with its facts under the node, as one undo step", async () => {
    const id = g().captureNode("予算", "b1");
    expect(await addKnowledgeTree(id, async () => result, () => 42)).toEqual({ ok: true });
    const added = g().nodes.filter((n) => n.id !== id);
    expect(added.map((n) => n.data.label).sort()).toEqual(["📖 予算とは計画である", "年度ごとに組む", "承認が要る"].sort());
    expect(added.every((n) => n.data.kind === "knowledge")).toBe(true);
    expect(g().undoStack).toHaveLength(1);
    g().undo();
    expect(g().nodes.map((n) => n.id)).toEqual([id]);
  });

  it("reports a miss and drops a result once the node or board changed", async () => {
    const id = g().captureNode("📌 予算", "b1");
    let looked = "";
    expect(await addKnowledgeNote(id, async (t) => ((looked = t), null))).toEqual({ ok: false, error: NOT_FOUND_TEXT });
    expect(looked).toBe("予算");
    const before = g().nodes.length;
    const switched = await addKnowledgeNote(id, async () => {
      useBoardStore.setState({ activeBoardId: "board-other" });
      return result;
    });
    expect(switched).toEqual({ ok: true, dropped: true });
    expect(g().nodes.length).toBe(before);
    expect(await addKnowledgeNote(g().captureNode("🎉", "b1"), async () => result)).toBeNull();
  });
});
