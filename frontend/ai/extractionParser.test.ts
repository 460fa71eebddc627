import { describe, expect, it } from "vitest";
import { parseExtractionReply } from "./extractionParser";

const labels = (reply: string, batch = "") => parseExtractionReply(reply, batch).map((n) => n.label);

describe("reading extraction replies", () => {
  it.each([
    ["a json fence with a trailing newline", '```json\n{"nodes":[{"label":"予算の見直し"}]}\n```\n'],
    ["a bare fence", '```\n{"nodes":[{"label":"予算の見直し"}]}\n```'],
    ["a lone object", '{"label":"予算の見直し","position":"1"}'],
    ["a bare list", '[{"label":"予算の見直し"}]'],
    ["prose around a list", 'はい、結果です:\n[{"label":"予算の見直し"}]\n以上です。'],
  ])("reads %s", (_name, reply) => {
    expect(labels(reply)).toEqual(["予算の見直し"]);
  });

  it.each([
    ["broken JSON", '{"nodes": [{"label": "予算'],
    ["prose only", "すみません、わかりません"],
    ["another shape", '{"items":[{"label":"予算の見直し"}]}'],
    ["a number", "42"],
  ])("gives nothing for %s", (_name, reply) => {
    expect(parseExtractionReply(reply, "")).toEqual([]);
  });

  it("keeps position and emoji only in their valid forms", () => {
    const nodes = parseExtractionReply(
      JSON.stringify({
        nodes: [
          { label: "スマホアプリ", position: " 1-2 ", emoji: "👨‍👩‍👧" },
          { label: "キャッシュ戦略", position: "  ", emoji: "a🙂" },
          { label: "ログ収集基盤", position: 3, emoji: "1️⃣" },
          { label: "   " },
          { label: 7 },
        ],
      }),
      "",
    );
    expect(nodes).toEqual([
      { label: "スマホアプリ", position: "1-2", emoji: "👨", trigger: null },
      { label: "キャッシュ戦略", trigger: null },
      { label: "ログ収集基盤", emoji: "1️", trigger: null },
    ]);
  });

  it.each([
    ["課題管理システム", "課題管理"],
    ["決済システム", "決済システム"],
    ["新方式", "新方式"],
    ["承認プロセス管理機能", "承認プロセス管理"],
    ["在庫の確認方法 ", "在庫の確認"],
  ])("cuts generic tails: %s → %s", (label, expected) => {
    expect(labels(JSON.stringify([{ label }]))).toEqual([expected]);
  });

  it.each(["会話", "アプリの話", "今後の話", "2024", "話を", "コメントに", "!?…", "ab"])("drops the stop label %s", (label) => {
    expect(labels(JSON.stringify([{ label }]))).toEqual([]);
  });

  it("keeps a long phrase after a stop word", () => {
    expect(labels(JSON.stringify([{ label: "アプリの改善ポイント一覧表" }]))).toEqual(["アプリの改善ポイント一覧表"]);
  });
});

describe("trigger hygiene", () => {
  const triggers = (nodes: object[], batch: string) => parseExtractionReply(JSON.stringify(nodes), batch).map((n) => n.trigger);

  it("keeps only the first anchor", () => {
    expect(triggers([{ label: "新規事業の方向性", trigger: "anchor" }, { label: "営業体制の強化", trigger: "anchor" }], "")).toEqual([
      "anchor",
      null,
    ]);
  });

  it.each([
    ["branch without a cue", { label: "予算案", trigger: "branch" }, "予算は来期に決めます", null],
    ["branch with あるいは in the batch", { label: "予算案", trigger: "branch" }, "あるいは予算を増やす", "branch"],
    ["branch with a branch word in the label", { label: "代替ルートの検討", trigger: "branch" }, "来週に話します", "branch"],
    ["contrast without a cue", { label: "来週の会議日程", trigger: "contrast" }, "来週に会議をします", null],
    ["contrast with ただ in the batch", { label: "来週の会議日程", trigger: "contrast" }, "ただ来週は厳しい", "contrast"],
    ["summary without a cue", { label: "来週の会議日程", trigger: "summary" }, "来週に会議をします", null],
    ["summary with つまり", { label: "来週の会議日程", trigger: "summary" }, "つまり来週に会議", "summary"],
    ["an unknown trigger", { label: "来週の会議日程", trigger: "question" }, "来週に会議をします", null],
    ["no trigger and a contrast word", { label: "導入コストの懸念" }, "", "contrast"],
    ["no trigger and a branch word", { label: "別案の洗い出し" }, "", "branch"],
    ["no trigger and 案 before a capital", { label: "移行案Bの比較" }, "", "branch"],
    ["no trigger and a summary word", { label: "来月リリース予定" }, "", "summary"],
  ])("%s", (_name, node, batch, expected) => {
    expect(triggers([node], batch)).toEqual([expected]);
  });

  it("marks the last trigger-less candidate a summary when the batch ends as a conclusion", () => {
    const nodes = [{ label: "週次の定例会議" }, { label: "議事録の共有先" }, { label: "共有フォルダの整理" }];
    expect(triggers(nodes, "議事録は共有フォルダに置く感じでいいかな。")).toEqual([null, null, "summary"]);
    expect(triggers(nodes, "議事録は共有フォルダに置きます。")).toEqual([null, null, null]);
  });
});
