// The facts a label carries: numbers, amounts, counts, shares and dates. A label that states a
// fact another lacks says something the other does not, however alike their words are.

/** Full-width digits and separators read as their ASCII forms. */
function halfWidth(s: string): string {
  return s.replace(/[０-９，．／％]/g, (c) => String.fromCharCode(c.charCodeAt(0) - 0xfee0));
}

const KANJI_DIGITS = "〇一二三四五六七八九十百千";
/** What a number may carry after it: a scale, a unit of money, people, things, a share or a date part. */
const UNITS = "万億兆千百円ドル名人件個社回台枚本%割月日年週時分秒";
const DIGIT_FACT = new RegExp(`\\d+(?:[,.]\\d+)*(?:[/-]\\d+){0,2}[${UNITS}]*`, "g");
const KANJI_FACT = new RegExp(`[${KANJI_DIGITS}]+[${UNITS}]+`, "g");
/** A scale word alone (数万, 何億) still marks an amount. */
const SCALE_FACT = /[万億兆]/g;

/** The label's facts, each written the same way however it was typed (1,200万円 and １２００万円 alike). */
export function labelFacts(label: string): Set<string> {
  const text = halfWidth(label);
  const out = new Set<string>();
  const digits = text.match(DIGIT_FACT) ?? [];
  for (const m of digits) out.add(m.replace(/,/g, ""));
  for (const m of text.match(KANJI_FACT) ?? []) out.add(m);
  const rest = text.replace(DIGIT_FACT, " ").replace(KANJI_FACT, " ");
  for (const m of rest.match(SCALE_FACT) ?? []) out.add(m);
  return out;
}

/** Whether `existing` states every fact of `label`, so that `label` may land on it. */
export function keepsFacts(existing: string, label: string): boolean {
  const wanted = labelFacts(label);
  if (wanted.size === 0) return true;
  const have = labelFacts(existing);
  for (const f of wanted) if (!have.has(f)) return false;
  return true;
}
