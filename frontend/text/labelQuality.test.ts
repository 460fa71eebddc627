import { describe, expect, it } from "vitest";
import { isUsableLabel, isWeakLabel } from "./labelQuality";

describe("isUsableLabel", () => {
  it.each([
    ["予算の見直し", true],
    ["新しい料金プラン", true],
    ["予算", false],
    ["はい", false],
    ["大丈夫", false],
    ["そうですね", false],
    ["こんな感じですね", false],
    ["いろいろ", false],
    ["三人でしゃべって", false],
    ["でしたね", false],
    ["ということで", false],
    ["もう少し考える", false],
    ["ねえ聞いて", false],
    ["これでいいですね", false],
    ["ーーー", false],
    ["、。", false],
  ])("%s → %s", (label, expected) => expect(isUsableLabel(label)).toBe(expected));
});

describe("isWeakLabel", () => {
  it.each([
    ["", true],
    ["決めましょう", false],
    ["その件について", true],
    ["リアルタイム翻訳", false],
    ["コストの問題", false],
    ["それが良さそう", true],
    ["あれは安い", true],
    ["こっちの方が良さそう", true],
    ["UIの話", true],
    ["予算と日程の話", false],
    ["家に帰る話", false],
    ["天気が気になる", false],
    ["雨", true],
    ["予算は足りない", true],
    ["そういう方向性で", true],
    ["品質を担保できるかな", true],
    ["顧客満足度の改善対象", true],
    ["新しい料金プランの導入", false],
  ])("%s → %s", (label, expected) => expect(isWeakLabel(label)).toBe(expected));
});
