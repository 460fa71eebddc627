import { EditorSelection, EditorState, type TransactionSpec } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import { appendRawSpec, applyMarkdownSpec, interimSpec, showRawSpec, storedMinutes, storedText } from "./minutesCommands";
import { minutesRegions, regionsOf, setInterimRegion, setRawRegion } from "./regions";
import { insertedRanges, isUserEdit } from "./userEdits";

// Notation: "[…]" is the raw region, "{…}" the interim region, "|" the cursor.
function mk(text: string): EditorState {
  let doc = "";
  let cursor = 0;
  const open: Record<string, number> = {};
  const regions: Record<string, { from: number; to: number }> = {};
  for (const ch of text) {
    if (ch === "[" || ch === "{") open[ch] = doc.length;
    else if (ch === "]") regions.raw = { from: open["["], to: doc.length };
    else if (ch === "}") regions.interim = { from: open["{"], to: doc.length };
    else if (ch === "|") cursor = doc.length;
    else doc += ch;
  }
  const state = EditorState.create({ doc, extensions: minutesRegions(), selection: EditorSelection.cursor(cursor) });
  return state.update({ effects: [setRawRegion.of(regions.raw ?? null), setInterimRegion.of(regions.interim ?? null)] }).state;
}

function str(state: EditorState): string {
  const { interim, raw } = regionsOf(state);
  const marks: [number, string][] = [];
  if (raw) marks.push([raw.from, "["], [raw.to, "]"]);
  if (interim) marks.push([interim.from, "{"], [interim.to, "}"]);
  marks.sort((a, b) => b[0] - a[0] || (a[1] === "[" || a[1] === "{" ? -1 : 1));
  let doc = state.doc.toString();
  for (const [at, m] of marks) doc = doc.slice(0, at) + m + doc.slice(at);
  return doc;
}

const run = (state: EditorState, spec: TransactionSpec | null) => (spec ? state.update(spec).state : state);
const interim = (text: string) => (s: EditorState) => run(s, interimSpec(s, text));
const raw = (text: string) => (s: EditorState) => run(s, appendRawSpec(s, text));
const apply = (md: string, append: boolean) => (s: EditorState) => run(s, applyMarkdownSpec(s, md, append));
const type = (text: string) => (s: EditorState) => run(s, { ...s.replaceSelection(text), userEvent: "input.type" });

function steps(from: string, ...fns: ((s: EditorState) => EditorState)[]): string {
  return str(fns.reduce((s, f) => f(s), mk(from)));
}

describe("interim region", () => {
  it.each([
    ["shows on a new line", "# 議事録", [interim("えっと")], "# 議事録\n{えっと}"],
    ["starts an empty document without a line feed", "", [interim("はい")], "{はい}"],
    ["is replaced in place", "a\n{はい}", [interim("はいそうです")], "a\n{はいそうです}"],
    ["goes with its line feed", "a\n{はい}", [interim("")], "a"],
    ["at the start of the document goes alone", "{はい}", [interim("")], ""],
    ["keeps text typed just before it", "a\nX{はい}", [interim("")], "a\nX"],
  ])("%s", (_name, from, fns, to) => {
    expect(steps(from, ...fns)).toBe(to);
  });

  it("does not apply when there is nothing to remove", () => {
    expect(interimSpec(mk("a"), "")).toBeNull();
    expect(appendRawSpec(mk("a"), "")).toBeNull();
  });
});

describe("raw region", () => {
  it.each([
    ["grows over each appended segment", "# 議事録\n", [raw("一"), raw("二")], "# 議事録\n[一\n二]"],
    ["a final arriving under an interim stays after the interim is cleared", "a\n{えっと}", [raw("確定"), interim("")], "a\n[確定]"],
    ["append removes both regions before the formatted text", "a\n[一\n二]\n{三}", [apply("## 整形", true)], "a\n## 整形"],
    ["text typed at the end stays outside and survives the append", "a\n[一]|", [type("X"), apply("F", true)], "aX\nF"],
    ["a full replacement clears both regions", "a\n[一]\n{二}", [apply("# 新", false)], "# 新"],
    ["an edit inside shrinks it; emptied it is gone", "a\n[一]", [(s) => run(s, { changes: { from: 2, to: 3 } })], "a\n"],
    ["a segment after text written below the raw text joins the raw text, above that text", "a\n[一]\n決定", [raw("二")], "a\n[一\n二]\n決定"],
  ])("%s", (_name, from, fns, to) => {
    expect(steps(from, ...fns)).toBe(to);
  });
});

describe("user edits", () => {
  it("store the document without the interim and raw text shown", () => {
    expect(storedText(mk("# 議事録\n本文\n[一\n二]\n{三}"))).toBe("# 議事録\n本文");
    expect(storedText(mk("{三}"))).toBe("");
  });

  it.each([
    ["text written below the raw text", "# 議事録\n[一\n二]\n決定: 来週", "# 議事録\n決定: 来週", 5, ["一", "二"]],
    ["raw text at the start, text below", "[一]\n決定", "\n決定", 0, ["一"]],
    ["text on the raw text's last line", "a\n[一]決定", "a決定", 1, ["一"]],
    ["raw text at the end", "a\n[一]", "a", 1, ["一"]],
  ])("%s: stored without the raw text but with its place, and shown again in the same order", (_name, from, stored, rawAt, texts) => {
    expect(storedMinutes(mk(from))).toEqual({ markdown: stored, rawAt });
    const reopened = EditorState.create({ doc: stored, extensions: minutesRegions() });
    expect(str(run(reopened, showRawSpec(reopened, texts, rawAt)))).toBe(from);
  });

  it("without raw text there is no place, and without a place the raw text goes at the end", () => {
    expect(storedMinutes(mk("a\n{三}"))).toEqual({ markdown: "a", rawAt: null });
    for (const at of [null, 7, -1, 0.5]) expect(steps("a", (s) => run(s, showRawSpec(s, ["一", "二"], at)))).toBe("a\n[一\n二]");
  });

  it("record the new text they leave; pure deletions and the callbacks' changes record nothing", () => {
    const s = mk("ab|c");
    const typed = s.update({ ...s.replaceSelection("XY"), userEvent: "input.type" });
    expect(isUserEdit(typed)).toBe(true);
    expect(insertedRanges(typed)).toEqual([{ from: 2, to: 4 }]);
    const deleted = s.update({ changes: { from: 0, to: 1 }, userEvent: "delete.backward" });
    expect(isUserEdit(deleted)).toBe(true);
    expect(insertedRanges(deleted)).toEqual([]);
    expect(isUserEdit(s.update(appendRawSpec(s, "raw")!))).toBe(false);
    expect(isUserEdit(s.update({ changes: { from: 0, insert: "u" }, userEvent: "undo" }))).toBe(false);
  });
});
