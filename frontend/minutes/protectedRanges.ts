// Protected ranges kept as few as the edits allow: ranges that touch or overlap become one, so
// typing a sentence leaves one range, not one per keystroke. Pure.
import type { ProtectedRange } from "../model/types";

/** `ranges` sorted by start, with touching or overlapping ranges merged (the later touch kept). */
export function mergeProtectedRanges(ranges: readonly ProtectedRange[]): ProtectedRange[] {
  const sorted = [...ranges].sort((a, b) => a.from - b.from || a.to - b.to);
  const out: ProtectedRange[] = [];
  for (const r of sorted) {
    const last = out[out.length - 1];
    if (last && r.from <= last.to) {
      out[out.length - 1] = { ...last, to: Math.max(last.to, r.to), touchedAt: Math.max(last.touchedAt, r.touchedAt) };
    } else out.push({ ...r });
  }
  return out;
}
