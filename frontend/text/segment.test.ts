import { describe, expect, it } from "vitest";
import { timeRatio } from "../test/timeRatio";
import { ruleBasedNodes } from "./ruleBasedNodes";
import { segmentUtterance, splitClauses } from "./segment";

describe("segmentUtterance", () => {
  it("splits after a full stop and before a connective, and drops weak clauses", () => {
    expect(segmentUtterance("来週までに予算案の見直しを終わらせたい。しかし営業チームの人員が足りない")).toEqual([
      { text: "来週までに予算案の見直しを終わらせたい。", trigger: null, label: "来週までに予算案の見直しを終わらせたい" },
      { text: "しかし営業チームの人員が足りない", trigger: "contrast", label: "営業チームの人員が足りない" },
    ]);
    expect(segmentUtterance("予算は足りない")).toEqual([]);
  });

  it("splits a long piece after its commas, keeping the comma on the left", () => {
    expect(segmentUtterance("営業チームの人員は足りないので、採用を強化する予定です")).toEqual([
      { text: "営業チームの人員は足りないので、", trigger: null, label: "営業チームの人員は足りない" },
      { text: "採用を強化する予定です", trigger: null, label: "採用を強化する予定" },
    ]);
  });

  it("carries the last trigger to the chunks after it", () => {
    expect(segmentUtterance("そもそも目的は売上の改善です。具体的な施策を三つ考えました")).toEqual([
      { text: "そもそも目的は売上の改善です。", trigger: "anchor", label: "目的は売上の改善" },
      { text: "具体的な施策を三つ考えました", trigger: "anchor", label: "具体的な施策を三つ考え" },
    ]);
  });

  it("keeps at most five chunks", () => {
    const text = "予算を確認する。日程を調整する。資料を準備する。会場を予約する。講師に連絡する。参加者を集める。";
    expect(segmentUtterance(text).map((c) => c.label)).toEqual([
      "予算を確認する",
      "日程を調整する",
      "資料を準備する",
      "会場を予約する",
      "講師に連絡する",
    ]);
  });

  it("appends a piece shorter than 3 to the one before it", () => {
    expect(splitClauses("決済の仕組みを作り直す。はい")).toEqual(["決済の仕組みを作り直す。はい"]);
    expect(segmentUtterance("決済の仕組みを作り直す。はい")).toEqual([
      { text: "決済の仕組みを作り直す。はい", trigger: null, label: "決済の仕組みを作り直す" },
    ]);
  });

  it("leaves a 30-character clause without commas whole", () => {
    const clause = "新しい会員登録画面の入力項目を減らして離脱率を下げる案を検討している";
    expect(splitClauses(clause)).toEqual([clause]);
  });

  it("splits a long sentence without stops after its sentence endings", () => {
    const text =
      "今回の改修では会員登録の導線を見直して入力項目を減らすと思う" +
      "それに合わせて確認メールの文面も短くする方向で考えている" +
      "最終的には新規の登録完了率を今より一割ほど上げたいと考えています";
    expect(text.length).toBeGreaterThanOrEqual(80);
    expect(splitClauses(text)).toEqual([
      "今回の改修では会員登録の導線を見直して入力項目を減らすと思う",
      "それに合わせて確認メールの文面も短くする方向で考えている最終的には新規の登録完了率を今より一割ほど上げたいと考えています",
    ]);
  });

  it("gives nothing for fillers alone", () => {
    expect(segmentUtterance("えーと")).toEqual([]);
    expect(segmentUtterance("")).toEqual([]);
  });
});

describe("ruleBasedNodes", () => {
  it("gives the usable chunks as nodes", () => {
    expect(ruleBasedNodes("えーと 来週までに予算案の見直しを終わらせたい。しかし営業チームの人員が足りない")).toEqual([
      { text: "来週までに予算案の見直しを終わらせたい。", label: "来週までに予算案の見直しを終わらせたい", trigger: null },
      { text: "しかし営業チームの人員が足りない", label: "営業チームの人員が足りない", trigger: "contrast" },
    ]);
  });

  it("falls back to the whole text when every chunk was too weak", () => {
    expect(ruleBasedNodes("予算は足りない")).toEqual([{ text: "予算は足りない", label: "予算は足りない", trigger: null }]);
  });

  it.each(["", "えーと", "はい、了解です", "お疲れ様でした"])("gives nothing for %j", (text) =>
    expect(ruleBasedNodes(text)).toEqual([]),
  );

  it("makes nodes for thousands of utterances quickly", () => {
    const sentences = [
      "来週までに予算案の見直しを終わらせたい。しかし営業チームの人員が足りない",
      "そもそも目的は売上の改善です。具体的な施策を三つ考えました",
      "営業チームの人員は足りないので、採用を強化する予定です",
      "Kubernetes の経験がほぼないので最初は2サービスに限定しよう",
    ];
    const run = (count: number) => () => {
      for (let i = 0; i < count; i++) ruleBasedNodes(`${sentences[i % sentences.length]}${i}`);
    };
    expect(ruleBasedNodes(sentences[0]).length).toBeGreaterThan(0);
    // Four times the utterances, about four times the time: nothing is kept that grows with them.
    const ratio = timeRatio(run(4_000), run(1_000), 3);
    // Sixteen times when each utterance costs as many as came before.
    expect(ratio).toBeLessThan(10);
  }, 30_000);
});
