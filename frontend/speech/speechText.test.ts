import { afterEach, describe, expect, it } from "vitest";
import { resetSettingsForTesting } from "../settings/settingsStore";
import { isHallucination } from "./hallucination";
import list from "./hallucinationPhrases.json";
import { levelBarHeights } from "./levelBars";
import { dropStutterTail } from "./stutter";
import { loadSttConfig } from "./sttConfig";

afterEach(() => resetSettingsForTesting());

describe("loadSttConfig", () => {
  it.each([
    [undefined, { engine: "webspeech", model: "small" }],
    [{ engine: "whisper-local", model: "base", deviceId: "mic-1" }, { engine: "whisper-local", model: "base", deviceId: "mic-1" }],
    [{ engine: "Whisper-Local", model: "large" }, { engine: "webspeech", model: "small" }],
    [{ engine: "whisper-local", model: "medium", deviceId: "" }, { engine: "whisper-local", model: "medium" }],
    ["not a record", { engine: "webspeech", model: "small" }],
  ])("reads %j as %j", (stored, expected) => {
    resetSettingsForTesting();
    if (stored !== undefined) localStorage.setItem("tessivo_stt_config", JSON.stringify(stored));
    expect(loadSttConfig()).toEqual(expected);
  });
});

describe("HALLUCINATION_PATTERN", () => {
  it.each([
    ["ご視聴ありがとうございました。", true],
    ["Thank you for watching!!", true],
    ["チャンネル登録よろしくお願いします", true],
    ["お疲れ様でした…", true],
    ["以上です 。", true],
    ["翻訳 山田 字幕 佐藤", false],
    ["翻訳と字幕", true],
    ["Subtitles by", true],
    ["subtitle by the team", false],
    ["PLEASE SUBSCRIBE", true],
    ["ありがとうございました、では次に", false],
    ["今日は以上です", false],
  ])("%s dropped: %s", (text, dropped) => {
    expect(isHallucination(text)).toBe(dropped);
  });
});

// Every entry of the list the native recognizer shares: dropped whole, kept inside a sentence.
describe("the shared hallucination list", () => {
  const trailers = list.trailers.join("");
  it.each(list.phrases)("drops %s whole only", (phrase) => {
    expect(isHallucination(phrase)).toBe(true);
    expect(isHallucination(`${phrase.toUpperCase()}${trailers} \u3000`)).toBe(true);
    expect(isHallucination(`${phrase}、では次に`)).toBe(false);
    expect(isHallucination(`はい${phrase}`)).toBe(false);
  });
  it.each(list.spans)("drops $start … $end whole only", ({ start, end }) => {
    expect(isHallucination(`${start}${end}${trailers}`)).toBe(true);
    expect(isHallucination(`${start} 山田 ${end}`)).toBe(true);
    expect(isHallucination(start)).toBe(false);
    expect(isHallucination(`${end}${start}`)).toBe(false);
  });
});

describe("dropStutterTail", () => {
  it.each([
    ["そうそう", "そう"],
    ["いいい", "いい"],
    ["今日はいい", "今日はい"],
    ["ですです。", "ですです。"],
    ["はい", "はい"],
    ["了解しました", "了解しました"],
    ["会議会議", "会議"],
  ])("%s → %s", (piece, out) => {
    expect(dropStutterTail(piece)).toBe(out);
  });
});

describe("levelBarHeights", () => {
  it("rests at 6 × weight up to 0.000025 and reaches full scale from 0.0005", () => {
    expect(levelBarHeights(0.000025)).toEqual([1.8, 3.6, 2.4, 4.2, 3].map((h) => expect.closeTo(h, 9)));
    expect(levelBarHeights(null)).toHaveLength(5);
    expect(levelBarHeights(0.0005, () => 1)).toEqual([16, 16, 16, 16, 16].map((h) => expect.closeTo(h, 9)));
    expect(levelBarHeights(1, () => 0)).toEqual(levelBarHeights(0.0005, () => 0));
    // Quiet but above rest: never under 3 px.
    expect(Math.min(...levelBarHeights(0.00003, () => 0))).toBeGreaterThanOrEqual(3);
  });
});
