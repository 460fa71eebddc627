import { describe, expect, it } from "vitest";
import { contentTokens, labelSimilarity, similarityTokens, tokenize } from "./tokens";

describe("tokenize", () => {
  it.each([
    ["ユーザー登録", ["登録"]],
    ["AIとUX改善", ["aiとux改善"]],
    ["東京・大阪", ["東京", "大阪"]],
    ["進捗々確認", ["進捗", "確認"]],
    ["Q2 OKR", ["q2", "okr"]],
    ["a", []],
    ["", []],
  ])("%s", (text, tokens) => expect(tokenize(text)).toEqual(tokens));
});

it("content tokens leave out the stop words that stand alone", () => {
  expect(contentTokens("それ、ちょっと、予算")).toEqual(["予算"]);
  expect(contentTokens("それはちょっと")).toEqual(["それはちょっと"]);
});

describe("labelSimilarity", () => {
  it.each([
    ["議事録の自動整理", "自動整理ツール", 1 / 3],
    ["会議メモ共有", "会議メモ共有の件", 3 / 4],
    ["UI", "UI改善", 1 / 3],
    ["予算と日程の話", "日程の調整", 1 / 3],
    ["API連携", "api連携", 1],
    ["予算", "予算", 1],
    ["あ", "い", 0],
    ["", "予算", 0],
  ])("%s ~ %s", (a, b, expected) => expect(labelSimilarity(a, b)).toBeCloseTo(expected, 10));

  it("takes whole runs and single-script runs of each part", () => {
    expect(similarityTokens("議事録の自動整理")).toEqual(new Set(["議事録の自動整理", "議事録", "自動整理"]));
    expect(similarityTokens("自動整理ツール")).toEqual(new Set(["自動整理ツ", "自動整理", "ツール"]));
  });
});
