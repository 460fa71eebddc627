import { describe, expect, it } from "vitest";
import { basename, dirname, extname, join, normalize } from "./path";

describe("path helpers", () => {
  it.each([
    ["/a/b/../c", "/a/c"],
    ["/a//b/./c/", "/a/b/c"],
    ["/..", "/"],
    ["a/../../b", "../b"],
  ])("normalize(%s) = %s", (input, out) => expect(normalize(input)).toBe(out));

  it("joins, splits and reads extensions", () => {
    expect(join("/home/u", "Tessivo", "board.md")).toBe("/home/u/Tessivo/board.md");
    expect(dirname("/home/u/x.md")).toBe("/home/u");
    expect(basename("/home/u/x.md", ".md")).toBe("x");
    expect(extname("/home/u/x.tar.md")).toBe(".md");
    expect(extname("/home/u/.hidden")).toBe("");
  });
});
