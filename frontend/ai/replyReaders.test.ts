import { describe, expect, it } from "vitest";
import { boardTitleUserText, readBoardTitle } from "./boardTitle";
import { cleanQuip, honnePrompt, honneUserText } from "./honne";
import { knowledgeFactsUserText, readKnowledgeFacts, readModelKnowledge } from "./knowledge";
import { isOnDeviceRefusal, normalizeOps, parseMinutesOps, polishUserText, realtimeUserText, unescapeMarkdown } from "./minutesPrompts";
import { namePlanetPrompt, readPlanetName, shortenPlanetName } from "./planetName";

describe("minutes replies", () => {
  it.each([
    [
      "a fenced object after prose",
      '整形しました。\n```json\n{"operations":[{"type":"append","markdown":"本文"}]}\n```',
      [{ type: "append", markdown: "本文" }],
    ],
    ["a single operation", '{"type":"append","markdown":"本文"}', [{ type: "append", markdown: "本文" }]],
    ["a bare list", '[{"type":"replaceFull","markdown":"# 全文"}]', [{ type: "replaceFull", markdown: "# 全文" }]],
    ["an empty list", '{"operations":[]}', []],
    ["broken JSON", '{"operations":[{"type":"append"', null],
    ["no JSON at all", "申し訳ありません", null],
    ["another shape", '{"result":"ok"}', null],
  ])("%s", (_name, reply, expected) => {
    expect(parseMinutesOps(reply)).toEqual(expected);
  });

  it("keeps non-blank appends and every replaceFull, unescaping their text", () => {
    expect(
      normalizeOps([
        { type: "append", markdown: "   " },
        { type: "replaceFull", markdown: "" },
        { type: "append", markdown: "## 見出し\\n\\n\\n\\n本文\\tです" },
        { type: "insert", markdown: "x" },
        { type: "append", markdown: 3 },
        null,
      ]),
    ).toEqual([
      { type: "replaceFull", markdown: "" },
      { type: "append", markdown: "## 見出し\n\n本文\tです" },
    ]);
  });

  it("unescapes only texts that hold escape pairs", () => {
    expect(unescapeMarkdown("a\n\n\n\nb")).toBe("a\n\n\n\nb");
    expect(unescapeMarkdown("a\\n\n\n\nb")).toBe("a\n\nb");
  });

  it("recognises on-device refusals only for the on-device provider", () => {
    expect(isOnDeviceRefusal("apple", "Generation failed: Unsafe content detected")).toBe(true);
    expect(isOnDeviceRefusal("apple", "guardrailViolation")).toBe(true);
    expect(isOnDeviceRefusal("apple", "apple-llm timeout")).toBe(false);
    expect(isOnDeviceRefusal("local", "Unsafe content")).toBe(false);
  });

  it("writes the user texts as compact JSON with the keys in order", () => {
    expect(realtimeUserText("", "a\nb", ["予算"])).toBe('{"current":"","new_segs":"a\\nb","headings":["予算"]}');
    expect(polishUserText("# x", "残り")).toBe('{"current":"# x","raw_tail":"残り"}');
  });
});

describe("board titles", () => {
  it("numbers the labels", () => {
    expect(boardTitleUserText(["予算", "採用"])).toBe("ノード一覧:\n1. 予算\n2. 採用");
  });

  it.each([
    ['```json\n{"title":"来期の予算と採用計画","emoji":"📊"}\n```', { title: "来期の予算と採用計画", emoji: "📊" }],
    [JSON.stringify({ title: "あ".repeat(40) }), { title: "あ".repeat(30), emoji: "💬" }],
    ['{"title":"予算","emoji":"予"}', { title: "予算", emoji: "💬" }],
    ['{"title":"予算","emoji":"👩‍💻"}', { title: "予算", emoji: "👩" }],
    ['{"title":""}', null],
    ['{"title":" \\n\\t　"}', null],
    ['{"title":"来期の\\n予算\\t計画\\r\\n"}', { title: "来期の 予算 計画", emoji: "💬" }],
    [JSON.stringify({ title: "\n" + "あ".repeat(29) + "\tい" }), { title: "あ".repeat(29), emoji: "💬" }],
    ['{"emoji":"📊"}', null],
    ["タイトル: 予算", null],
  ])("%s", (reply, expected) => {
    expect(readBoardTitle(reply)).toEqual(expected);
  });

  it("never splits an emoji pair at the 30-unit cut", () => {
    expect(readBoardTitle(JSON.stringify({ title: "あ".repeat(29) + "😀" }))?.title).toBe("あ".repeat(29));
  });
});

describe("quips", () => {
  it.each([
    ["「本音：マジで帰りたい」", "マジで帰りたい"],
    ["心の声:  もう無理", "もう無理"],
    ["ガヤ: それ  さっきも\n言った", "それ さっきも 言った"],
    ["「」", null],
    ["   ", null],
    ["あ".repeat(50), "あ".repeat(40)],
    ['{"本音":"また予算の話か"}', "また予算の話か"],
    ['```json\n{"quip": "「本音: 帰りたい」"}\n```', "帰りたい"],
    ['{"a":"x","b":"y"}', '{"a":"x","b":"y"}'],
    ['{"n": 3}', '{"n": 3}'],
  ])("cleanQuip(%s)", (reply, expected) => {
    expect(cleanQuip(reply)).toBe(expected);
  });

  it("shows earlier statements only for contradictions", () => {
    expect(honneUserText("gaya-contradiction", "ja", "  やっぱり延期  ", ["今週出す", "絶対間に合う"])).toBe(
      "直近の発言（古い順）:\n1. 今週出す\n2. 絶対間に合う\n\n最新の発言:\nやっぱり延期\n\n聞き手として矛盾を短くツッコんで（25字以内）:",
    );
    expect(honneUserText("gaya-contradiction", "en", "Let's delay", [])).toBe(
      "Latest statement:\nLet's delay\n\nPoint out the contradiction as a listener (under 40 chars):",
    );
    expect(honneUserText("inner-excess", "ja", "少し疲れた", ["前"])).toBe(
      "最新の発言:\n少し疲れた\n\nこの人の心の中の過剰な本心を短く（25字以内）:",
    );
  });

  it("carries the exact system texts", () => {
    expect(honnePrompt("gaya-snark", "en").split("\n").at(-1)).toBe('- No prefix ("honne:" etc.), no decoration, plain text only');
    expect(honnePrompt("inner-opposite", "en").split("\n")[0]).toBe('You are a "hidden thoughts visualizer" AI.');
    expect(honnePrompt("inner-opposite", "ja").split("\n")).toHaveLength(10);
  });
});

describe("knowledge cards", () => {
  it("cuts the extract to 800 units", () => {
    const text = knowledgeFactsUserText("あ".repeat(900), "東京タワー");
    expect(text).toBe(`トピック: 「東京タワー」\n\n解説:\n${"あ".repeat(800)}\n\n2〜3 件の主要事実を抽出してください。`);
  });

  it("reads up to three facts with their emoji, from a list or a bracketed span", () => {
    expect(
      readKnowledgeFacts(
        '事実です: [{"label":" 1958年完成 ","emoji":"📅"},{"label":""},{"label":"高さ333m"},{"label":"電波塔","emoji":"x"},{"label":"観光名所"}] 以上',
      ),
    ).toEqual([{ label: "📅 1958年完成" }, { label: "高さ333m" }, { label: "電波塔" }]);
    expect(readKnowledgeFacts('{"facts":[]}')).toEqual([]);
    expect(readKnowledgeFacts("[broken")).toEqual([]);
  });

  it("reads a model card only with a definition and a fact", () => {
    expect(
      readModelKnowledge('前置き {"definition":" 東京の電波塔。 ","facts":[{"label":"1958年完成","emoji":"📅"},{"label":""}]} 後書き'),
    ).toEqual({ definition: "東京の電波塔。", facts: [{ label: "📅 1958年完成" }, { label: "" }] });
    expect(readModelKnowledge('{"definition":"","facts":[{"label":"x"}]}')).toBeNull();
    expect(readModelKnowledge('{"definition":"定義","facts":[]}')).toBeNull();
    expect(readModelKnowledge("[]")).toBeNull();
  });
});

describe("planet names", () => {
  it("asks with the moon labels on their own lines", () => {
    expect(namePlanetPrompt(["予算", "採用"])).toBe(
      '以下の概念句を1つのトピック名（12字以内・体言止め）にまとめてください。JSONで{"label":"..."}のみ返してください。\n予算\n採用',
    );
  });

  it.each([
    ["🚀宇宙開発ロードマップの策定", "宇宙開発ロードマップの…"],
    ["宇宙開発ロードマップ策定", "宇宙開発ロードマップ策定"],
    [" ❤️ 採用 👨‍👩‍👧 ", "採用"],
    ["1️⃣ 予算 🏴󠁧󠁢󠁳󠁣󠁴󠁿 🇯🇵", "1️⃣ 予算"],
    ["#️⃣採用\u200D計画", "#️⃣採用\u200D計画"],
  ])("shortenPlanetName(%s)", (text, expected) => {
    expect(shortenPlanetName(text)).toBe(expected);
  });

  it("takes the first label value of a reply", () => {
    expect(readPlanetName('はい {"label" :  "予算計画"} {"label":"次"}')).toBe("予算計画");
    expect(readPlanetName("予算計画")).toBeNull();
  });
});
