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

  // Emoji of every build go whole; what is left is counted in characters as a reader sees them.
  it.each([
    ["variation selector", "社員旅行の行き先✈️を決める", "社員旅行の行き先を…"],
    ["heart with selector", "ありがとう❤️", "ありがとう"],
    ["flag", "🇯🇵日本代表の試合🇯🇵", "日本代表の試合"],
    ["subdivision flag", "🏴󠁧󠁢󠁳󠁣󠁴󠁿スコットランド出張", "スコットランド出張"],
    ["keycap", "1️⃣議題の確認", "議題の確認"],
    ["skin tone", "👍🏽賛成です", "賛成です"],
    ["family", "👨‍👩‍👧‍👦家族手当の見直しと周知", "家族手当の見直しと…"],
    ["profession", "👩🏻‍💻開発チーム", "開発チーム"],
    ["text-style selector", "☎︎連絡網", "連絡網"],
  ])("removes a %s emoji whole", (_, text, label) => {
    const out = shortenMoonLabel(text);
    expect(out).toBe(label);
    expect(out).not.toMatch(/\ufe0e|\ufe0f|\u200d|[\u{e0020}-\u{e007f}]|\p{Regional_Indicator}/u);
    expect(out).not.toMatch(/[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/);
  });
});
