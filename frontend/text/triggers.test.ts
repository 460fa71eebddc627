import { expect, it } from "vitest";
import { ruleTrigger } from "./triggers";

it.each([
  ["問題です", "contrast"],
  ["別案として", "branch"],
  ["もう一つの選択肢は外注", "branch"],
  ["結局どうする", "summary"],
  ["そもそも何のため", "anchor"],
  ["しかし、コストが懸念", "contrast"],
  ["でも、それは無理", "contrast"],
  ["一方で別の見方もある", "branch"],
  ["リスクは大きいが進めましょう", "contrast"],
  ["そもそもの前提が違うけど", "anchor"],
  ["予算を確認しましょう", "summary"],
  ["また分散トレーシングも必要", "branch"],
  ["Aか、Bか", "branch"],
  ["みんなが必要としている機能", "summary"],
  ["今日はいい天気", null],
  ["", null],
])("%s → %s", (text, trigger) => expect(ruleTrigger(text)).toBe(trigger));
