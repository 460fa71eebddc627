import { describe, expect, it } from "vitest";
import { isTopicStart, topicLabelFromText } from "./topics";

describe("topic start", () => {
  it.each([
    ["no current topic", "予算の件です", 0, true, true],
    ["10 s of silence", "予算の件です", 10000, false, true],
    ["just under 10 s", "予算の件です", 9999, false, false],
    ["shift phrase at the start", "それで次にリリース日程", 4000, false, true],
    ["shift phrase after leading punctuation", "、ところで来週は", 0, false, true],
    ["shift phrase after 20 characters", "今日の議題は予算と人員の配置についてですがでは次に", 0, false, false],
    ["plain statement", "予算は足りています", 4000, false, false],
  ])("%s", (_name, text, silence, none, expected) => {
    expect(isTopicStart(text, silence, none)).toBe(expected);
  });
});

describe("topic label", () => {
  it.each([
    ["leading filler and では removed; hiragana is no token", "えーと、では予算の話をしましょう", "予算"],
    ["shift phrases removed; katakana and kanji form one token", "それで次にリリース日程", "リリース日程"],
    ["nothing but hiragana after the phrase", "話は変わるけど", ""],
    ["the first two tokens joined", "まあ新規顧客の獲得とAI活用について", "新規顧客獲得"],
    ["stop words dropped", "はい、場合とかの部分は予算", "予算"],
    ["cut to 10 characters", "マーケティングオートメーション導入", "マーケティングオート"],
    ["empty text", "  、。 ", ""],
    ["もう is taken before もう一つ could match", "もう一つの論点は品質", "論点品質"],
  ])("%s", (_name, text, label) => {
    expect(topicLabelFromText(text)).toBe(label);
  });
});
