// The finalized segments that no formatting has reached yet: those after
// `lastFormattedRawId`, all of them when it is null or names no segment.
import type { RawSegment } from "./types";

export function segmentsAfter(raw: readonly RawSegment[], lastFormattedRawId: string | null): RawSegment[] {
  const at = lastFormattedRawId === null ? -1 : raw.findIndex((s) => s.id === lastFormattedRawId);
  return raw.slice(at + 1).filter((s) => s.finalized);
}

/** Their texts as spoken, trimmed, blank ones left out: what the raw region shows. */
export function unformattedRawTexts(raw: readonly RawSegment[] | undefined, lastFormattedRawId: string | null | undefined): string[] {
  return segmentsAfter(raw ?? [], lastFormattedRawId ?? null)
    .map((s) => String(s.text ?? "").trim())
    .filter((t) => t !== "");
}
