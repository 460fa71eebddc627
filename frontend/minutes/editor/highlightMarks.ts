// "==text==" highlights: the markers dimmed, the content on a soft accent background.
import { RangeSetBuilder, type Extension } from "@codemirror/state";
import { Decoration, type DecorationSet, type EditorView } from "@codemirror/view";
import { viewDecorations } from "./viewDecorations";

const HIGHLIGHT = /==([^=\n][^\n]*?)==/g;

export interface HighlightMarkOptions {
  markerClass?: string;
  contentClass?: string;
}

/** Highlight spans in the given text: [from of "==", from of content, to of content, to of "=="]. */
export function highlightSpans(text: string, offset = 0): [number, number, number, number][] {
  const out: [number, number, number, number][] = [];
  for (const m of text.matchAll(HIGHLIGHT)) {
    const from = offset + m.index;
    out.push([from, from + 2, from + 2 + m[1].length, from + m[0].length]);
  }
  return out;
}

export function highlightMarks(options: HighlightMarkOptions = {}): Extension {
  const marker = Decoration.mark({ class: options.markerClass ?? "cm-hl-marker" });
  const content = Decoration.mark({ class: options.contentClass ?? "cm-hl-content" });
  const build = (view: EditorView): DecorationSet => {
    const b = new RangeSetBuilder<Decoration>();
    for (const { from, to } of view.visibleRanges) {
      // Whole lines, so a highlight cut by the edge of the visible part is still found.
      const start = view.state.doc.lineAt(from).from;
      const end = view.state.doc.lineAt(to).to;
      for (const [a, c, d, e] of highlightSpans(view.state.sliceDoc(start, end), start)) {
        b.add(a, c, marker);
        b.add(c, d, content);
        b.add(d, e, marker);
      }
    }
    return b.finish();
  };
  return viewDecorations(build);
}
