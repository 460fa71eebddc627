// Selection of boards on the home view: clicks with modifiers and the rubber band.

export interface Selection {
  selected: ReadonlySet<string>;
  anchor: number | null;
}

export type ClickOutcome = { kind: "open"; id: string } | { kind: "select"; selection: Selection };

/** What a click on the board at `index` of the shown list does. */
export function clickBoard(
  shown: readonly string[],
  index: number,
  sel: Selection,
  mods: { shift: boolean; meta: boolean },
): ClickOutcome {
  const id = shown[index];
  const toggle = (): Selection => {
    const next = new Set(sel.selected);
    if (next.has(id)) next.delete(id);
    else next.add(id);
    return { selected: next, anchor: next.size === 0 ? null : index };
  };
  if (mods.shift && sel.anchor !== null) {
    const next = new Set(sel.selected);
    const [a, b] = sel.anchor < index ? [sel.anchor, index] : [index, sel.anchor];
    for (let i = a; i <= b; i++) if (shown[i] !== undefined) next.add(shown[i]);
    return { kind: "select", selection: { selected: next, anchor: sel.anchor } };
  }
  if (mods.meta) return { kind: "select", selection: toggle() };
  if (sel.selected.size > 0) return { kind: "select", selection: toggle() };
  return { kind: "open", id };
}

export interface Rect {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export function overlaps(a: Rect, b: Rect): boolean {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

/** The selection while a band covers `band`: boards it touches are added (or, additive, toggled). */
export function bandSelection(
  base: ReadonlySet<string>,
  additive: boolean,
  band: Rect,
  items: readonly { id: string; rect: Rect }[],
): Set<string> {
  const out = new Set(base);
  for (const it of items) {
    if (!overlaps(band, it.rect)) continue;
    if (additive && base.has(it.id)) out.delete(it.id);
    else out.add(it.id);
  }
  return out;
}

/** Boards newest first by updatedAt (else createdAt); equal times keep the store's order. */
export function sortBoards<T extends { updatedAt?: number; createdAt: number }>(boards: readonly T[]): T[] {
  return boards
    .map((b, i) => ({ b, i }))
    .sort((x, y) => (y.b.updatedAt || y.b.createdAt) - (x.b.updatedAt || x.b.createdAt) || x.i - y.i)
    .map((x) => x.b);
}

export function filterBoards<T extends { name: string }>(boards: readonly T[], query: string): T[] {
  const q = query.trim().toLowerCase();
  if (!q) return [...boards];
  return boards.filter((b) => b.name.toLowerCase().includes(q));
}
