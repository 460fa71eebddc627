// The interim and raw regions at the end of the minutes while recording: positions that
// follow edits elsewhere, keep text inserted at their edges outside, and vanish when empty.
import { StateEffect, StateField, type ChangeDesc, type EditorState, type Extension } from "@codemirror/state";
import { Decoration, EditorView, type DecorationSet } from "@codemirror/view";

export interface Region {
  from: number;
  to: number;
}

export interface Regions {
  interim: Region | null;
  raw: Region | null;
}

/** A region through a change: edges stay outside insertions at them; an emptied region is gone. */
export function mapRegion(region: Region | null, changes: ChangeDesc): Region | null {
  if (!region) return null;
  const from = changes.mapPos(region.from, 1);
  const to = changes.mapPos(region.to, -1);
  return to > from ? { from, to } : null;
}

export const setInterimRegion = StateEffect.define<Region | null>();
export const setRawRegion = StateEffect.define<Region | null>();

export const regionsField = StateField.define<Regions>({
  create: () => ({ interim: null, raw: null }),
  update(value, tr) {
    let next: Regions = tr.docChanged ? { interim: mapRegion(value.interim, tr.changes), raw: mapRegion(value.raw, tr.changes) } : value;
    for (const e of tr.effects) {
      if (e.is(setInterimRegion)) next = { ...next, interim: e.value };
      else if (e.is(setRawRegion)) next = { ...next, raw: e.value };
    }
    return next;
  },
});

export function regionsOf(state: EditorState): Regions {
  return state.field(regionsField, false) ?? { interim: null, raw: null };
}

const interimMark = Decoration.mark({ class: "cm-interim" });
const rawMark = Decoration.mark({ class: "cm-raw" });

function regionDecorations(state: EditorState): DecorationSet {
  const { interim, raw } = regionsOf(state);
  const ranges = [];
  if (raw) ranges.push(rawMark.range(raw.from, raw.to));
  if (interim) ranges.push(interimMark.range(interim.from, interim.to));
  return Decoration.set(ranges, true);
}

/** The regions with their marks ("cm-interim", "cm-raw"). */
export function minutesRegions(): Extension {
  return [regionsField, EditorView.decorations.compute([regionsField], regionDecorations)];
}
