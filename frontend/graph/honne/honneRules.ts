// Reading rules of the stored quip settings and the choice of a quip's kind.
import type { HonneKind, HonneLanguage } from "../../ai/honne";

export type HonneStyle = "gaya" | "inner" | "mixed";
export type GayaVariety = "snark" | "contradiction" | "mix";
export type InnerVariety = "opposite" | "excess" | "mix";

/** Only an exact true counts, so a damaged or foreign value leaves the flag off. */
export function readFlag(value: unknown): boolean {
  return value === true;
}

/** Older versions stored the onlooker varieties as the style itself. */
export function readHonneStyle(value: unknown): HonneStyle {
  if (value === "gaya" || value === "inner" || value === "mixed") return value;
  if (value === "snark" || value === "contradiction") return "gaya";
  return "mixed";
}

export function readGayaVariety(value: unknown): GayaVariety {
  return value === "snark" || value === "contradiction" ? value : "mix";
}

export function readInnerVariety(value: unknown): InnerVariety {
  return value === "opposite" || value === "excess" ? value : "mix";
}

export function readHonneLanguage(value: unknown): HonneLanguage {
  return value === "en" ? "en" : "ja";
}

export interface KindChoice {
  style: HonneStyle;
  gaya: GayaVariety;
  inner: InnerVariety;
  /** At least two earlier statements: enough to point at a contradiction. */
  hasTwoEarlier: boolean;
}

/** Each "mix" and the "mixed" style flip a fair coin drawn from `random` ([0, 1)). */
export function chooseHonneKind(choice: KindChoice, random: () => number = Math.random): HonneKind {
  const onlooker = (): HonneKind => {
    const variety = choice.gaya === "mix" ? (random() < 0.5 ? "snark" : "contradiction") : choice.gaya;
    return variety === "contradiction" && choice.hasTwoEarlier ? "gaya-contradiction" : "gaya-snark";
  };
  const inner = (): HonneKind => {
    const variety = choice.inner === "mix" ? (random() < 0.5 ? "opposite" : "excess") : choice.inner;
    return variety === "opposite" ? "inner-opposite" : "inner-excess";
  };
  if (choice.style === "gaya") return onlooker();
  if (choice.style === "inner") return inner();
  return random() < 0.5 ? onlooker() : inner();
}
