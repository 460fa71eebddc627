// The editor's side of the formatter: the interim text, raw segments and formatted
// Markdown at the end of the document. Each builds one transaction, or null when it
// does not apply.
import { Annotation, Transaction, type ChangeSpec, type EditorState, type TransactionSpec } from "@codemirror/state";
import type { EditorView } from "@codemirror/view";
import { regionsOf, setInterimRegion, setRawRegion, type Region } from "./regions";

/** Marks the transactions of these commands, so they are never taken for user edits. */
export const minutesCallback = Annotation.define<boolean>();

const annotations = [minutesCallback.of(true), Transaction.addToHistory.of(false)];

/** A region with the line feed that separates it from the text before, when there is one. */
function withSeparator(state: EditorState, r: Region): Region {
  const before = r.from > 0 && state.sliceDoc(r.from - 1, r.from) === "\n";
  return { from: before ? r.from - 1 : r.from, to: r.to };
}

/** Sorted, merged deletions of the given regions with their separators. */
function regionDeletions(state: EditorState, regions: readonly (Region | null)[]): Region[] {
  const list = regions.filter((r): r is Region => r !== null).map((r) => withSeparator(state, r));
  list.sort((a, b) => a.from - b.from);
  const out: Region[] = [];
  for (const r of list) {
    const last = out[out.length - 1];
    if (last && r.from <= last.to) last.to = Math.max(last.to, r.to);
    else out.push({ ...r });
  }
  return out;
}

/** The document without the interim and raw regions, and where in it the raw text was shown
 *  (null without raw text): what is stored as the minutes. */
export function storedMinutes(state: EditorState): { markdown: string; rawAt: number | null } {
  const { interim, raw } = regionsOf(state);
  const rawFrom = raw ? withSeparator(state, raw).from : -1;
  const doc = state.doc.toString();
  let out = "";
  let at = 0;
  let rawAt: number | null = null;
  for (const d of regionDeletions(state, [interim, raw])) {
    out += doc.slice(at, d.from);
    if (rawFrom >= d.from && rawFrom < d.to) rawAt = out.length;
    at = d.to;
  }
  return { markdown: out + doc.slice(at), rawAt };
}

export const storedText = (state: EditorState): string => storedMinutes(state).markdown;

/** Shows, replaces or (with "") removes the interim text at the end. */
export function interimSpec(state: EditorState, text: string): TransactionSpec | null {
  const { interim } = regionsOf(state);
  if (text === "") {
    if (!interim) return null;
    const d = withSeparator(state, interim);
    return { changes: { from: d.from, to: d.to }, effects: setInterimRegion.of(null), annotations };
  }
  if (interim) {
    if (state.sliceDoc(interim.from, interim.to) === text) return null;
    return {
      changes: { from: interim.from, to: interim.to, insert: text },
      effects: setInterimRegion.of({ from: interim.from, to: interim.from + text.length }),
      annotations,
    };
  }
  const end = state.doc.length;
  const lead = end > 0 ? "\n" : "";
  const from = end + lead.length;
  return {
    changes: { from: end, insert: lead + text },
    effects: setInterimRegion.of({ from, to: from + text.length }),
    annotations,
  };
}

/** Adds one unformatted segment after the raw text shown (at the end without any); the raw region
 *  grows over it, and text the user wrote after the raw text stays after it and outside. */
export function appendRawSpec(state: EditorState, text: string): TransactionSpec | null {
  if (text === "") return null;
  const { raw } = regionsOf(state);
  const end = raw ? raw.to : state.doc.length;
  const lead = end > 0 && state.sliceDoc(end - 1, end) !== "\n" ? "\n" : "";
  const start = end + lead.length;
  return {
    changes: { from: end, insert: lead + text },
    effects: setRawRegion.of({ from: raw ? raw.from : start, to: start + text.length }),
    annotations,
  };
}

/** Shows unformatted segments as the raw region at `at` of the stored minutes, where they were
 *  shown when the minutes were stored (at the end when `at` is null or outside the document). */
export function showRawSpec(state: EditorState, texts: readonly string[], at: number | null): TransactionSpec | null {
  const text = texts.filter((t) => t !== "").join("\n");
  if (text === "") return null;
  if (at === null || !Number.isInteger(at) || at < 0 || at >= state.doc.length || regionsOf(state).raw) return appendRawSpec(state, text);
  const lead = at > 0 ? "\n" : "";
  const from = at + lead.length;
  return {
    changes: { from: at, insert: lead + text },
    effects: setRawRegion.of({ from, to: from + text.length }),
    annotations,
  };
}

/** Appends formatted Markdown after removing both regions, or makes it the whole document. */
export function applyMarkdownSpec(state: EditorState, markdown: string, append: boolean): TransactionSpec {
  const { interim, raw } = regionsOf(state);
  if (!append) {
    return {
      changes: { from: 0, to: state.doc.length, insert: markdown },
      effects: [setInterimRegion.of(null), setRawRegion.of(null)],
      annotations,
    };
  }
  const deletions = regionDeletions(state, [interim, raw]);
  const rest = storedText(state);
  const lead = rest !== "" && !rest.endsWith("\n") ? "\n" : "";
  const changes: ChangeSpec[] = deletions.map((d) => ({ from: d.from, to: d.to }));
  changes.push({ from: state.doc.length, insert: lead + markdown });
  return { changes, effects: [setInterimRegion.of(null), setRawRegion.of(null)], annotations };
}

function run(view: EditorView, spec: TransactionSpec | null): boolean {
  if (!spec) return false;
  view.dispatch(spec);
  return true;
}

export const setInterimText = (view: EditorView, text: string) => run(view, interimSpec(view.state, text));
export const appendRawText = (view: EditorView, text: string) => run(view, appendRawSpec(view.state, text));
export const showRawText = (view: EditorView, texts: readonly string[], at: number | null) =>
  run(view, showRawSpec(view.state, texts, at));
export const applyMarkdown = (view: EditorView, markdown: string, append: boolean) =>
  run(view, applyMarkdownSpec(view.state, markdown, append));
