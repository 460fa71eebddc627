// A nearly rendered view of the Markdown: away from the cursor, heading prefixes and the
// "**" and "==" pairs are hidden and list markers drawn as bullets. The text stays Markdown.
import { RangeSetBuilder, type EditorState, type Extension } from "@codemirror/state";
import { Decoration, WidgetType, type DecorationSet, type EditorView } from "@codemirror/view";
import { viewDecorations } from "./viewDecorations";

export interface PreviewOptions {
  bulletClass?: string;
}

export type PreviewPiece = { kind: "hide" | "bullet"; from: number; to: number };

const HEADING = /^#{1,6} /;
const LIST_MARKER = /^(\s*)[-*] /;
const BOLD = /\*\*([^*\n]+)\*\*/g;
const MARKED = /==([^=\n]+)==/g;

/** What the preview changes on one line starting at `offset`, in document order. */
export function previewPieces(line: string, offset: number): PreviewPiece[] {
  const out: PreviewPiece[] = [];
  let rest = 0;
  const heading = HEADING.exec(line);
  const list = heading ? null : LIST_MARKER.exec(line);
  if (heading) {
    out.push({ kind: "hide", from: offset, to: offset + heading[0].length });
    rest = heading[0].length;
  } else if (list) {
    out.push({ kind: "bullet", from: offset + list[1].length, to: offset + list[0].length });
    rest = list[0].length;
  }
  const body = line.slice(rest);
  const pairs: PreviewPiece[] = [];
  for (const re of [BOLD, MARKED]) {
    for (const m of body.matchAll(re)) {
      const from = offset + rest + m.index;
      const to = from + m[0].length;
      pairs.push({ kind: "hide", from, to: from + 2 }, { kind: "hide", from: to - 2, to });
    }
  }
  pairs.sort((a, b) => a.from - b.from);
  // A bold pair inside a highlight (or the other way round) may overlap; keep the first.
  for (const p of pairs) if (out.length === 0 || p.from >= out[out.length - 1].to) out.push(p);
  return out;
}

class BulletWidget extends WidgetType {
  constructor(readonly className: string) {
    super();
  }
  eq(other: BulletWidget) {
    return other.className === this.className;
  }
  toDOM() {
    const span = document.createElement("span");
    span.className = this.className;
    span.textContent = "•";
    span.setAttribute("aria-hidden", "true");
    return span;
  }
  ignoreEvent() {
    return false;
  }
}

/** Line numbers the main selection touches. */
function touchedLines(state: EditorState): [number, number] {
  const sel = state.selection.main;
  return [state.doc.lineAt(sel.from).number, state.doc.lineAt(sel.to).number];
}

export function livePreview(options: PreviewOptions = {}): Extension {
  const hide = Decoration.replace({});
  const bullet = Decoration.replace({ widget: new BulletWidget(options.bulletClass ?? "cm-bullet-widget") });
  const build = (view: EditorView): DecorationSet => {
    const b = new RangeSetBuilder<Decoration>();
    const { doc } = view.state;
    const [first, last] = touchedLines(view.state);
    let lastLine = 0;
    for (const { from, to } of view.visibleRanges) {
      for (let n = Math.max(doc.lineAt(from).number, lastLine + 1); n <= doc.lineAt(to).number; n++) {
        lastLine = n;
        if (n >= first && n <= last) continue;
        const line = doc.line(n);
        if (line.length === 0) continue;
        for (const p of previewPieces(line.text, line.from)) b.add(p.from, p.to, p.kind === "bullet" ? bullet : hide);
      }
    }
    return b.finish();
  };
  return viewDecorations(build);
}
