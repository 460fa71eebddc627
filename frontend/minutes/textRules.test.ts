import { describe, expect, it } from "vitest";
import type { MinutesOperation } from "../ai/minutesPrompts";
import { applyMinutesOps } from "./applyMinutesOps";
import { cleanMinutesText } from "./cleanMinutesText";
import { dropOverlap } from "./dropOverlap";
import { normalizeSegmentText, segmentLine } from "./normalizeSegment";

describe("normalizeSegmentText", () => {
  it.each([
    ["ぶりとうとテックスメックスの話", "ブリトーとTex-Mexの話"],
    ["記事録は過剰書きで", "議事録は箇条書きで"],
    ["ボールトだった ボールトの ボールト", "太字だった 太字の ボールト"],
    ["7時に起きて朝食をとったその後も7時に起きて朝食をとった", "7時に起きて朝食をとった"],
    ["えーと、あのー予算は まあ 来月 ちょっと。", "、予算は 来月 。"],
    ["あの 件は あの人が", "件は あの人が"],
    ["Um so, uhhh I mean like the plan", ", the plan"],
    ["Also the sofa", "Also the sofa"],
    ["  二つの   空白 \t を  ", "二つの 空白 を"],
  ])("%s → %s", (input, out) => {
    expect(normalizeSegmentText(input)).toBe(out);
  });

  it("names the speaker by label, else by id", () => {
    expect(segmentLine({ speakerId: "s0", speakerLabel: "田中" }, "はい")).toBe("[田中] はい");
    expect(segmentLine({ speakerId: "s0" }, "はい")).toBe("[s0] はい");
    expect(segmentLine({ speakerId: "" }, "はい")).toBe("はい");
  });
});

describe("cleanMinutesText", () => {
  it.each([
    ["highlighted numbers are unwrapped", "==3回== と ==10:30== と ==25%== と ==1.5時間== と ==2分半==", "3回 と 10:30 と 25% と 1.5時間 と 2分半"],
    ["everyday words are unwrapped, names stay", "==重要== な ==田中== さん", "重要 な ==田中== さん"],
    ["a leading clock time goes, its indentation stays", "0:12 冒頭\n  12:05 次\n3:4 短い", "冒頭\n  次\n3:4 短い"],
    ["a time alone on its line takes its line feed along", "1:02\n本文", "本文"],
    ["commentary is emptied, its line stays", "本文\nなお、フィラーは除去して整形しました。\n続き", "本文\n\n続き"],
    ["commentary in the other forms", "「はい」という発言は同意と解釈できます\n文脈的に不要なので削除します。\nこれは質問と解釈できます\n結論", "\n\n結論"],
    ["a doubled line is dropped", "同じ行\n 同じ行 \n\n同じ行", "同じ行\n\n同じ行"],
    ["three line feeds become two", "a\n\n\n\nb", "a\n\nb"],
  ])("%s", (_name, input, out) => {
    expect(cleanMinutesText(input)).toBe(out);
  });
});

describe("dropOverlap", () => {
  const tail40 = "来月のリリースは五月の第二週に確定しました。担当は開発チームです。";
  const minutes = "## 日程\n\n前置きの文章。" + tail40;
  const paragraph = "予算については前回の会議で合意した通りに開発チームの人員を二名増やし、テスト工程を一週間延ばすことにしました。品質の確認も同じ週に行います。";

  it("passes any text when the minutes are blank", () => {
    expect(dropOverlap("  新しい文  ", " \n")).toBe("  新しい文  ");
  });

  it("removes a start that repeats the end of the minutes", () => {
    expect(dropOverlap(tail40 + "\n\n## 予算\n\n新しい話", minutes)).toBe("## 予算\n\n新しい話");
  });

  it("keeps a repeated start shorter than 32 characters", () => {
    const short = tail40.slice(-20);
    expect(dropOverlap(short + "続き", minutes)).toBe(short + "続き");
  });

  it("drops only the paragraphs of 64+ characters the minutes already hold", () => {
    const doc = `冒頭\n\n${paragraph}\n\n結び`;
    expect(paragraph.length).toBeGreaterThanOrEqual(64);
    expect(dropOverlap(`${paragraph}\n\n新しい結論です。`, doc)).toBe("新しい結論です。");
    expect(dropOverlap(paragraph, doc)).toBe("");
    expect(dropOverlap("結び\n\n新しい", doc)).toBe("結び\n\n新しい");
  });
});

describe("applyMinutesOps", () => {
  const run = (ops: MinutesOperation[], minutes = "既存", sawWholeMinutes?: boolean) => {
    const calls: [string, boolean][] = [];
    const result = applyMinutesOps(ops, minutes, (md, a) => calls.push([md, a]), { sawWholeMinutes });
    return { calls, applied: result.applied.length, rejected: result.rejected.length };
  };

  it("applies appends up to 6,000 characters, cleaned", () => {
    expect(run([{ type: "append", markdown: "あ".repeat(6000) }]).applied).toBe(1);
    expect(run([{ type: "append", markdown: "あ".repeat(6001) }])).toEqual({ calls: [], applied: 0, rejected: 1 });
    expect(run([{ type: "append", markdown: "==3回==目" }]).calls).toEqual([["3回目", true]]);
  });

  it("rejects an append that cleaning or the overlap leaves blank", () => {
    expect(run([{ type: "append", markdown: "なお、整形しました。" }]).rejected).toBe(1);
    const long = "い".repeat(70);
    expect(run([{ type: "append", markdown: long }], `前\n\n${long}\n\n後`).rejected).toBe(1);
  });

  it("applies full replacements as received, never blank or beyond 50,000 characters", () => {
    expect(run([{ type: "replaceFull", markdown: "==3回==" }]).calls).toEqual([["==3回==", false]]);
    expect(run([{ type: "replaceFull", markdown: " \n " }]).rejected).toBe(1);
    expect(run([{ type: "replaceFull", markdown: "x".repeat(50001) }]).rejected).toBe(1);
    expect(run([{ type: "replaceFull", markdown: "x" }], "長い", false).rejected).toBe(1);
  });

  it("checks later appends against what earlier ones added", () => {
    const para = "う".repeat(70);
    const { calls } = run([
      { type: "append", markdown: para },
      { type: "append", markdown: para },
    ]);
    expect(calls).toEqual([[para, true]]);
  });
});
