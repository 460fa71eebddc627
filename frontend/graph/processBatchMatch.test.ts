import { describe, expect, it } from "vitest";
import { findMatchingNode, labelsMatch, sharesLongSubstring } from "./processBatchMatch";
import type { GraphNode } from "../model/types";
import { keepsFacts, labelFacts } from "./labelFacts";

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

describe("facts a label carries", () => {
  it.each([
    ["an amount the node lacks", "広告宣伝予算", "広告宣伝費1,200万円", false],
    ["a head count the node lacks", "下期エンジニア採用計画", "エンジニア5名採用", false],
    ["a different amount", "予算1,200万円の承認", "予算1,500万円の承認", false],
    ["a date the node lacks", "リリース日程の確定", "リリース日程5月12日確定", false],
    ["a share the node lacks", "解約率の改善", "解約率の改善3%", false],
    ["a kanji count the node lacks", "開発人員の増員", "開発人員の増員二名", false],
    ["the same label with its amount", "広告宣伝費1,200万円", "広告宣伝費1,200万円", true],
    ["only a particle added", "エンジニア5名採用", "エンジニア5名の採用", true],
    ["only punctuation added", "広告宣伝費1,200万円", "広告宣伝費、1,200万円。", true],
    ["the node states more than the label", "予算1,200万円の承認案", "1,200万円の承認", true],
  ])("%s", (_name, existing, label, expected) => {
    expect(labelsMatch(existing, label)).toBe(expected);
  });

  it("reads a fact the same however its digits are typed", () => {
    expect([...labelFacts("広告宣伝費１，２００万円、５／１２締切、成約率２０％")]).toEqual(["1200万円", "5/12", "20%"]);
    expect(keepsFacts("広告宣伝費1,200万円", "広告宣伝費１２００万円")).toBe(true);
    expect(keepsFacts("数万円の予算", "数億円の予算")).toBe(false);
  });

  it("a label with a new fact becomes its own node beside the alike one", () => {
    const nodes: GraphNode[] = [{ id: "a", type: "tessivoNode", position: { x: 0, y: 0 }, data: { label: "広告宣伝予算", trigger: null } }];
    expect(findMatchingNode(nodes, "広告宣伝費1,200万円")).toBeUndefined();
    expect(findMatchingNode(nodes, "広告宣伝予算。")?.id).toBe("a");
  });
});
