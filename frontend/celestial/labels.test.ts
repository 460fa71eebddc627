import { describe, expect, it } from "vitest";
import { celestialTokens, jaccardSimilarity, shortenMoonLabel } from "./labels";

describe("celestial labels", () => {
  it("takes kanji, katakana and ASCII runs of two or more, lower-cased, and never hiragana", () => {
    expect(celestialTokens("来週のAPI設計レビューをする")).toEqual(["来週", "api", "設計", "レビュー"]);
    expect(celestialTokens("すごくいいね 火 A")).toEqual([]);
  });

  it.each([
    ["火星探査の計画", "火星探査の予算", 1 / 3],
    ["API設計", "api設計", 1],
    ["ありがとう", "よろしく", 0],
    ["", "", 0],
    ["火星", "木星", 0],
  ])("similarity of %s and %s is %d", (a, b, s) => {
    expect(jaccardSimilarity(a, b)).toBeCloseTo(s);
  });

  it.each([
    ["火星探査の計画を来年まで", "火星探査の計画を来…"],
    ["🚀ロケット計画✨", "ロケット計画"],
    ["ちょうど十文字の言葉だ", "ちょうど十文字の言…"],
    ["十文字ちょうどの言葉", "十文字ちょうどの言葉"],
  ])("shortens %s to %s", (text, label) => {
    expect(shortenMoonLabel(text)).toBe(label);
  });
});
