import { describe, expect, it } from "vitest";
import type { GraphEdge, GraphNode } from "../model/types";
import { nodeForCode, parentCode, treeCodes } from "./outline";

const node = (id: string, label = id): GraphNode => ({ id, type: "tessivoNode", position: { x: 0, y: 0 }, data: { label, trigger: null } });
const edge = (source: string, target: string, kind: "structure" | "sticky" | undefined = "structure"): GraphEdge => ({
  id: `e-${source}-${target}`,
  source,
  target,
  data: kind ? { kind } : undefined,
});

describe("treeCodes", () => {
  it("codes roots and children depth-first with two spaces per level", () => {
    const { text, codeToId } = treeCodes(
      [node("a", "A"), node("b", "B"), node("c", "C"), node("d", "D"), node("e", "E")],
      [edge("a", "b"), edge("a", "c"), edge("b", "e")],
    );
    expect(text).toBe("1. A\n  1-1. B\n    1-1-1. E\n  1-2. C\n2. D");
    expect([...codeToId]).toEqual([
      ["1", "a"],
      ["1-1", "b"],
      ["1-1-1", "e"],
      ["1-2", "c"],
      ["2", "d"],
    ]);
  });

  it("takes only the first structure edge into a node and ignores other kinds and outside ends", () => {
    const { text } = treeCodes(
      [node("a"), node("b"), node("c")],
      [edge("x", "a"), edge("a", "c", "sticky"), edge("a", "c"), edge("b", "c")],
    );
    expect(text).toBe("1. a\n  1-1. c\n2. b");
  });

  it("gives no code to nodes on a cycle and 'なし' for an empty graph", () => {
    expect(treeCodes([node("a"), node("b"), node("c")], [edge("b", "c"), edge("c", "b")]).text).toBe("1. a");
    const empty = treeCodes([], []);
    expect(empty.text).toBe("なし");
    expect(empty.codeToId.size).toBe(0);
  });
});

describe("codes back to nodes", () => {
  const codeToId = new Map([
    ["1", "n1"],
    ["1-2", "n12"],
    ["2", "n2"],
  ]);
  it.each([
    ["1-4-2", "n1"],
    ["1-2-3", "n12"],
    ["1-2", "n1"],
    ["2-3-1", "n2"],
    ["5", null],
    ["1", null],
    ["7-1", null],
  ])("%s → %s", (code, id) => {
    expect(nodeForCode(code, codeToId)).toBe(id);
  });

  it("parentCode drops the last part", () => {
    expect(parentCode("1-2-3")).toBe("1-2");
    expect(parentCode("4")).toBeNull();
  });
});
