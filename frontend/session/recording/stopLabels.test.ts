import { describe, expect, it } from "vitest";
import type { GraphNode } from "../../model/types";
import { DEFAULT_BOARD_NAME_PATTERN, stopSummaryText, titleLabels } from "./stopLabels";

const n = (label: string, data: Partial<GraphNode["data"]> = {}, id = label): GraphNode => ({
  id,
  type: "tessivoNode",
  position: { x: 0, y: 0 },
  data: { label, trigger: null, ...data },
});

describe("what a stop reads off the graph", () => {
  it.each([
    ["ボード 3", true],
    ["議事録 12", true],
    ["天体 1", true],
    ["ボード3", false],
    ["週次定例", false],
    ["ボード 3 のコピー", false],
  ])("%s is a default name: %s", (name, expected) => {
    expect(DEFAULT_BOARD_NAME_PATTERN.test(name)).toBe(expected);
  });

  it("takes up to 12 labels of real nodes for the title", () => {
    const nodes = [
      n("live", { isLive: true }),
      n("メモ", { isSticker: true }),
      n("", { imageData: "data:image/png;base64,AA" }),
      n("  "),
      ...Array.from({ length: 14 }, (_, i) => n(`論点${i + 1}`)),
    ];
    expect(titleLabels(nodes)).toEqual(Array.from({ length: 12 }, (_, i) => `論点${i + 1}`));
  });

  it.each([
    [["予算", "人員", "予算", "品質", "日程"], "今回の会話、4 ノードに整理したよ。「予算」「人員」「品質」あたりが芯かな。"],
    [["予算", "予算"], "1 つの論点が残ったね。「予算」あたりが芯かな。"],
    [["予算", "人員"], "2 つの論点が残ったね。「予算」「人員」あたりが芯かな。"],
    [[], null],
  ])("summarises %j", (labels, text) => {
    expect(stopSummaryText(labels.map((l, i) => n(l, {}, `n${i}`)))).toBe(text);
  });
});
