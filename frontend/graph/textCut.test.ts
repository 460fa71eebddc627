import { describe, expect, it } from "vitest";
import { cutText, cutWithEllipsis } from "./textCut";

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

  it("adds an ellipsis only to texts that do not fit", () => {
    expect(cutWithEllipsis("abcd", 4)).toBe("abcd");
    expect(cutWithEllipsis("abcde", 4)).toBe("abc…");
    expect(cutWithEllipsis("ab😀cd", 4)).toBe("ab…");
  });
});
