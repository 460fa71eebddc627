// Front matter any YAML reader takes: the names read back exactly through the `yaml` package
// (YAML 1.2) and through Tessivo's own reader, and the unquoted files of earlier writes still read.
import { describe, expect, it } from "vitest";
import { parse } from "yaml";
import { emptySnapshot } from "../model/boards";
import { parseFrontMatter, readBoardFile, writeBoardFile } from "./boardFile";

const frontMatterOf = (text: string) => text.slice(4, text.indexOf("\n---\n", 4));

describe("front-matter values", () => {
  it.each([
    "会議: 第1回 定例",
    "\"引用\" と 'quote' の件",
    "#タグ 見出し # 2",
    "名前\tタブ入り",
    "C:\\temp\\議事録",
    "週次 定例　会議",
    "2026-01-05",
    "123",
    "yes",
    "- 箇条書き",
    "末尾の空白 ",
    "[配列]",
    "a: b",
    "",
  ])("%j reads back as itself in a YAML reader and in Tessivo", (name) => {
    const text = writeBoardFile({ id: "board-1-a", name, kind: "board", emoji: "🎉", createdAt: Date.UTC(2026, 0, 1) }, emptySnapshot());
    const yaml = parse(frontMatterOf(text)) as Record<string, unknown>;
    expect(yaml.title).toBe(name);
    expect(yaml["tessivo-id"]).toBe("board-1-a");
    expect(yaml.emoji).toBe("🎉");
    expect(readBoardFile(text)!.meta.title).toBe(name);
  });

  it("writes plain names plain", () => {
    const text = writeBoardFile({ id: "board-1-a", name: "週次定例 Weekly", kind: "board", createdAt: 0 }, emptySnapshot());
    expect(text).toContain("\ntitle: 週次定例 Weekly\n");
  });

  it.each([
    ["会議: 第1回 定例", "会議: 第1回 定例"],
    ["\"引用\" と 'quote' の件", "\"引用\" と 'quote' の件"],
    ["#タグ 見出し # 2", "#タグ 見出し # 2"],
    ["'it''s'", "it's"],
    ['"a\\tb"', "a\tb"],
  ])("reads the value %j of a file as %j", (value, title) => {
    expect(parseFrontMatter(`---\ntitle: ${value}\n---\n`)!.fields.title).toBe(title);
  });
});
