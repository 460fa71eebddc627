import { expect, it } from "vitest";
import { LABEL_RULES, matchShortTimeLowCost } from "./labelRules";

const SHORT_TIME_LOW_COST = LABEL_RULES.find((r) => r.match === matchShortTimeLowCost)!;

it("finds the same term as the short-time pattern on random texts", () => {
  const pieces = ["10分", "短時間", "数万", "低コスト", "簡単", "手術", "は", "で", "、", "\n", "ー", "A", "1", "分", "短", "コスト"];
  let seed = 7;
  const random = () => ((seed = (seed * 1103515245 + 12345) % 2 ** 31) / 2 ** 31);
  for (let i = 0; i < 5_000; i++) {
    const n = Math.floor(random() * 9);
    const text = Array.from({ length: n }, () => pieces[Math.floor(random() * pieces.length)]).join("");
    const m = SHORT_TIME_LOW_COST.pattern.exec(text);
    expect(matchShortTimeLowCost(text), JSON.stringify(text)).toEqual(m ? { term: m[1] } : null);
  }
});
