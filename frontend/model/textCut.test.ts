import { describe, expect, it } from "vitest";
import { cutTail, cutText, cutWithEllipsis, sliceFromUnit } from "./textCut";

describe("cutText", () => {
  it.each([
    ["abc", 5, "abc"],
    ["abcdef", 3, "abc"],
    ["あいうえお", 2, "あい"],
    ["a😀b", 2, "a"],
    ["a😀b", 3, "a😀"],
    ["😀", 1, ""],
    ["abc", 0, ""],
  ])("%j to %i units is %j", (text, max, out) => {
    expect(cutText(text, max)).toBe(out);
  });

  // An ellipsis cut counts graphemes: an emoji of any length is one character, kept or cut whole.
  it.each([
    ["abcd", 4, "abcd"],
    ["abcde", 4, "abc…"],
    ["ab😀cd", 4, "ab😀…"],
    ["ab😀c", 4, "ab😀c"],
    ["🇯🇵🇯🇵🇯🇵", 3, "🇯🇵🇯🇵🇯🇵"],
    ["🇯🇵🇯🇵🇯🇵🇯🇵", 3, "🇯🇵🇯🇵…"],
    ["a👨‍👩‍👧‍👦bcd", 3, "a👨‍👩‍👧‍👦…"],
    ["行き先✈️を決める", 5, "行き先✈️…"],
  ])("%j with an ellipsis to %i characters is %j", (text, max, out) => {
    expect(cutWithEllipsis(text, max)).toBe(out);
  });
});

describe("cuts from the start side", () => {
  it.each([
    ["a😀b", 2, "b"],
    ["a😀b", 1, "😀b"],
    ["ab", -3, "ab"],
  ])("%j from unit %i is %j", (text, start, out) => {
    expect(sliceFromUnit(text, start)).toBe(out);
  });

  it.each([
    ["abcdef", 3, "def"],
    ["a😀b", 2, "b"],
    ["a😀b", 3, "😀b"],
    ["😀", 1, ""],
    ["abc", 0, ""],
    ["abc", 9, "abc"],
  ])("the last units of %j to %i is %j", (text, max, out) => {
    expect(cutTail(text, max)).toBe(out);
  });
});
