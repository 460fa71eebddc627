import { describe, expect, it } from "vitest";
import { findMatchingNode, labelsMatch, sharesLongSubstring } from "./processBatchMatch";
import type { GraphNode } from "../model/types";

describe("label matching", () => {
  it.each([
    ["equal", "予算", "予算", true],
    ["the new label contained in the existing one", "ノード整理の自動化", "ノード整理", true],
    ["the existing label contained in the new one", "品質", "品質の懸念点", false],
    ["a shared 4-character slice", "会議メモの共有方法", "会議メモ共有", true],
    ["two unrelated short labels", "予算", "人員", false],
    ["unrelated long labels", "リリース日程の確定", "テスト工程の短縮", false],
  ])("%s", (_name, existing, label, expected) => {
    expect(labelsMatch(existing, label)).toBe(expected);
  });

  it.each([
    ["punctuation and spaces are ignored", "会議・メモ 共有", "会議メモの共有", true],
    ["the slice is 60 % of the shorter text", "リリース日程の最終確定", "日程の最終確定を急ぐ", true],
    ["a text under 3 characters never matches", "予算", "予算の再配分", false],
    ["the shorter text is shorter than the slice", "予算案", "予算案の確定", false],
  ])("long shared substring: %s", (_name, a, b, expected) => {
    expect(sharesLongSubstring(a, b)).toBe(expected);
  });

  it("takes the first candidate in graph order and never a live, sticker or image node", () => {
    const n = (id: string, label: string, data: Partial<GraphNode["data"]> = {}): GraphNode => ({
      id,
      type: "tessivoNode",
      position: { x: 0, y: 0 },
      data: { label, trigger: null, ...data },
    });
    const nodes = [
      n("live-node", "予算の見直し", { isLive: true }),
      n("s", "予算の見直し", { isSticker: true }),
      n("i", "予算の見直し", { imageData: "data:image/png;base64,AA" }),
      n("a", " 予算の見直し案 "),
      n("b", "予算の見直し"),
    ];
    expect(findMatchingNode(nodes, "予算の見直し")?.id).toBe("a");
  });
});
