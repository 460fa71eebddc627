import { describe, expect, it } from "vitest";
import { isMeaningfulUtterance, stripFillers } from "./fillers";

describe("stripFillers", () => {
  it.each([
    ["あのー、予算の件", "ー、予算の件"],
    ["えーと はい、次の議題", "次の議題"],
    ["えーと、はい、次の議題", "、はい、次の議題"],
    ["まあ いいか", "いいか"],
    ["その件は", "件は"],
    ["ちょっと待って、それ違う", "、それ違う"],
    ["はい。では始めます", "では始めます"],
    ["予算の件", "予算の件"],
  ])("%s → %s", (text, expected) => expect(stripFillers(text)).toBe(expected));
});

describe("isMeaningfulUtterance", () => {
  it.each([
    ["はい。", false],
    ["お疲れ様です", false],
    ["OK!", false],
    ["ok", false],
    ["大丈夫", false],
    ["ええ…", false],
    ["ありがとうございました", false],
    ["よろしくお願いします。", false],
    ["えーと", false],
    ["ね", false],
    ["あ", false],
    ["", false],
    ["了解しました", true],
    ["雨", true],
    ["AB", true],
    ["予算を見直したい", true],
  ])("%s → %s", (text, expected) => expect(isMeaningfulUtterance(text)).toBe(expected));
});
