// How the tuning panel shows, reads and groups parameter values.
import type { TuneParamDef } from "../../settings/tuneParams";

/** Decimal places written in a step, also for steps that print in exponent form ("5e-5"). */
export function stepDecimals(step: number): number {
  if (!Number.isFinite(step)) return 0;
  const [mantissa, exponent = "0"] = String(Math.abs(step)).toLowerCase().split("e");
  const fraction = mantissa.split(".")[1] ?? "";
  return Math.min(20, Math.max(0, fraction.length - Number(exponent)));
}

/**
 * Decimals shown for a step: 3 below 0.01, 2 below 1, none for whole steps —
 * but never fewer than the step itself has, so a 0.00005 step does not read 0.000.
 * Null means the value is written as it is.
 */
export function decimalsForStep(step: number): number | null {
  const own = stepDecimals(step);
  if (step < 0.01) return Math.max(3, own);
  if (step < 1) return Math.max(2, own);
  return own > 0 ? own : null;
}

export function formatTuneValue(value: number, step: number): string {
  const decimals = decimalsForStep(step);
  return decimals === null ? String(value) : value.toFixed(decimals);
}

/** A typed or slid text as a number, or null when it is not one (full-width digits allowed). */
export function parseTuneInput(text: string): number | null {
  const t = text.normalize("NFKC").trim();
  if (t === "") return null;
  const n = Number(t);
  return Number.isFinite(n) ? n : null;
}

export function clampTune(value: number, def: Pick<TuneParamDef, "min" | "max">): number {
  return Math.min(def.max, Math.max(def.min, value));
}

/** Share of the slider track left of the value, in percent, kept within 0..100. */
export function fillPercent(value: number, def: Pick<TuneParamDef, "min" | "max">): number {
  const span = def.max - def.min;
  if (!(span > 0)) return 0;
  return Math.min(100, Math.max(0, ((value - def.min) / span) * 100));
}

export interface TuneSection {
  title: string;
  defs: TuneParamDef[];
}

/** Sections in the order they first appear, each with its rows in definition order. */
export function groupBySection(defs: readonly TuneParamDef[]): TuneSection[] {
  const sections: TuneSection[] = [];
  const byTitle = new Map<string, TuneSection>();
  for (const def of defs) {
    let section = byTitle.get(def.section);
    if (!section) {
      section = { title: def.section, defs: [] };
      byTitle.set(def.section, section);
      sections.push(section);
    }
    section.defs.push(def);
  }
  return sections;
}
