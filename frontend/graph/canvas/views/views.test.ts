import { describe, expect, it } from "vitest";
import type { GraphNodeData } from "../../../model/types";
import { edgeLook, elegantPath } from "./edgePath";
import { entrance, isImageData, isWebAddress, nodeLook, stageLook } from "./nodeLook";

const d = (x: Partial<GraphNodeData>): GraphNodeData => ({ label: "x", trigger: null, ...x });

describe("node look", () => {
  it("a present null accent on an anchor is grey, large and without gradient", () => {
    const look = nodeLook(d({ trigger: "anchor", customAccent: null }));
    expect(look).toMatchObject({ large: true, rgb: "148,148,158", borderColour: "rgba(148,148,158,0.45)", gradientLabel: false });
  });
  it("a chosen accent wins over the trigger and colours the text", () => {
    const look = nodeLook(d({ trigger: "anchor", customAccent: "contrast" }));
    expect(look).toMatchObject({ rgb: "255,107,138", borderColour: "rgba(255,107,138,0.85)", textColour: "rgb(255,107,138)" });
  });
  it("a plain anchor has the gradient label and a trigger-coloured border", () => {
    expect(nodeLook(d({ trigger: "anchor" }))).toMatchObject({ gradientLabel: true, borderColour: "rgba(108,76,255,0.55)" });
  });

  it.each([
    [{ provisional: true, analysisStage: "committed" }, 1],
    [{ provisional: true }, 1],
    [{ provisional: true, analysisStage: "split" }, 0.56],
    [{ analysisStage: "split" }, 0.86],
    [{ vitality: 0.1 }, 0.24],
    [{ isDrift: true }, 0.5],
  ] as [Partial<GraphNodeData>, number][])("stage %o gives opacity %f", (data, opacity) => {
    expect(stageLook(d(data), false).opacity).toBe(opacity);
  });

  it("a faint node grows in to its vitality scale over 2 s", () => {
    const e = entrance(d({ vitality: 0.1 }));
    expect(e.duration).toBe(2);
    expect(e.scale[e.scale.length - 1]).toBeCloseTo(0.936);
  });

  it.each([
    ["https://ja.wikipedia.org/wiki/X", true],
    ["http://example.com", true],
    ["javascript:alert(1)", false],
    ["file:///etc/passwd", false],
    ["not a url", false],
  ])("source %s may open: %s", (url, ok) => expect(isWebAddress(url)).toBe(ok));

  it.each([
    ["data:image/jpeg;base64,AAAA", true],
    ["data:text/html;base64,AAAA", false],
    ["https://example.com/a.png", false],
  ])("image data %s accepted: %s", (src, ok) => expect(isImageData(src)).toBe(ok));
});

describe("elegant edge", () => {
  it("bends vertically between bottom and top by half the height", () => {
    expect(elegantPath(0, 0, "bottom", 0, 200, "top")).toBe("M 0,0 C 0,100 0,100 0,200");
  });
  it("bends sideways by half the width, at least 40", () => {
    expect(elegantPath(0, 0, "right", 30, 0, "left")).toBe("M 0,0 C 40,0 -10,0 30,0");
  });
  it("an unknown side counts as bottom", () => {
    expect(elegantPath(0, 0, undefined, 0, 100, "top")).toBe("M 0,0 C 0,50 0,50 0,100");
  });
  it("a review edge ignores its style dash", () => {
    expect(edgeLook("review", false, "6 4", false, false)).toEqual({ dash: "5 5", width: 3.4, opacity: 0.82 });
  });
  it("a structure edge keeps its style dash and thickens when hovered", () => {
    expect(edgeLook(undefined, false, "6 4", false, true)).toEqual({ dash: "6 4", width: 3.8, opacity: 0.92 });
  });
});
