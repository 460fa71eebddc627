// One transition being built, and the small steps that transitions share.
import { segmentsAfter } from "../model/unformattedRaw";
import type { BoardView, Effect, FormatterEvent, FormatterRecord, ShownRecord } from "./formatterModel";
import { BANNER_MS } from "./formatterRules";

/** One transition being built: a copy of the record and the effects so far. */
export interface Draft {
  s: FormatterRecord;
  fx: Effect[];
  e: FormatterEvent;
}

export const rawOf = (b: BoardView | undefined) => b?.raw ?? [];
export const minutesOf = (b: BoardView | undefined) => b?.minutes ?? "";
export const lastFormattedOf = (b: BoardView | undefined) => b?.lastFormattedRawId ?? null;
export const finalsOf = (b: BoardView | undefined) => rawOf(b).filter((r) => r.finalized);
export const pendingOf = (d: Draft) => rawOf(d.e.board).length - d.s.requestCount;

/** Changes what the view shows; each change is also an effect, so the view sees every step in order. */
export function show(d: Draft, patch: Partial<ShownRecord>): void {
  d.s.shown = { ...d.s.shown, ...patch };
  d.fx.push({ type: "show", shown: d.s.shown });
}

/** A banner replaces the one shown; every banner clears the area after its time, a newer one included. */
export function banner(d: Draft, kind: "error" | "success", message: string): void {
  show(d, { formatterBanner: { kind, message } });
  d.fx.push({ type: "clearBannerIn", ms: BANNER_MS });
}

/**
 * Applying formatted text removes the whole raw region from the editor: what no formatting has
 * reached yet (segments that came in during the call, or whose text did not land) is shown again.
 */
export function reshowUnformatted(d: Draft, lastFormattedRawId: string | null): void {
  const shownSoFar = finalsOf(d.e.board).slice(0, d.s.handedOver);
  const texts = segmentsAfter(shownSoFar, lastFormattedRawId).map((seg) => seg.text);
  if (texts.length > 0) d.fx.push({ type: "showRaw", texts });
}

