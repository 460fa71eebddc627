import { EditorSelection, EditorState } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { afterEach, describe, expect, it } from "vitest";
import { highlightSpans } from "./highlightMarks";
import { livePreview, previewPieces } from "./livePreview";

describe("previewPieces", () => {
  const shown = (line: string) => {
    let out = "";
    let at = 0;
    for (const p of previewPieces(line, 0)) {
      out += line.slice(at, p.from) + (p.kind === "bullet" ? "•" : "");
      at = p.to;
    }
    return out + line.slice(at);
  };
  it.each([
    ["## 予算の確認", "予算の確認"],
    ["####### 七つ", "####### 七つ"],
    ["#見出しでない", "#見出しでない"],
    ["  - **太字** と ==田中==", "  •太字 と 田中"],
    ["* 項目", "•項目"],
    ["a ** b ** と ==x=y==", "a  b  と ==x=y=="],
    ["<script>alert(1)</script> [x](javascript:alert(1))", "<script>alert(1)</script> [x](javascript:alert(1))"],
  ])("%s", (line, out) => {
    expect(shown(line)).toBe(out);
  });
});

describe("highlightSpans", () => {
  it("finds the shortest ==content== on one line whose content does not start with =", () => {
    expect(highlightSpans("a ==x== b ==y==", 10)).toEqual([
      [12, 14, 15, 17],
      [20, 22, 23, 25],
    ]);
    expect(highlightSpans("a ==\nb== c")).toEqual([]);
  });
});

describe("live preview in the editor", () => {
  let view: EditorView | null = null;
  afterEach(() => view?.destroy());

  it("shows the heading prefix only on the line under the cursor", () => {
    const doc = "## 予算\n本文";
    view = new EditorView({
      state: EditorState.create({ doc, extensions: livePreview(), selection: EditorSelection.cursor(3) }),
      parent: document.body,
    });
    const firstLine = () => view!.contentDOM.querySelector(".cm-line")!.textContent;
    expect(firstLine()).toBe("## 予算");
    view.dispatch({ selection: EditorSelection.cursor(doc.length) });
    expect(firstLine()).toBe("予算");
  });
});
