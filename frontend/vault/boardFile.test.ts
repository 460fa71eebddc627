import { describe, expect, it } from "vitest";
import { emptySnapshot } from "../model/boards";
import type { BoardSnapshot, GraphNode } from "../model/types";
import { readBoardFile, writeBoardFile } from "./boardFile";

const CREATED = Date.UTC(2026, 11, 14, 14, 30, 0, 123);
const NOW = Date.UTC(2026, 11, 15, 9, 0, 0, 0);

function node(id: string, data: Partial<GraphNode["data"]> = {}): GraphNode {
  return { id, type: "tessivoNode", position: { x: 1, y: 2 }, data: { label: id, trigger: null, ...data } };
}

const graphSnapshot: BoardSnapshot = {
  ...emptySnapshot(),
  nodes: [
    node("n1", { label: 'say "hi"', trigger: "anchor" }),
    node("n2", { label: "line\nbreak", emoji: "🎉" }),
    node("n3", { trigger: "summary", label: "まとめ" }),
    node("live-node", { isLive: true, label: "…" }),
    node("st", { isSticker: true, label: "note" }),
  ],
  edges: [
    { id: "e1", source: "n1", target: "n2", data: { kind: "structure" } },
    { id: "e2", source: "n1", target: "st", data: { kind: "sticky" } },
  ],
  entries: [
    { id: "u-1", text: "  こんにちは ", trigger: null, nodeIds: ["n1"] },
    { id: "u-2", text: "   ", trigger: null, nodeIds: [] },
  ],
  logIdToNodeId: { "u-1": "n1" },
  boardViewport: { x: 10, y: -20, zoom: 0.5, followMode: false },
  topics: [{ id: "topic-1-abcde", label: "予算", createdAt: 5 }],
  speakers: [{ id: "s0", label: "Speaker 1" }],
  hasStartedRecording: true,
};

describe("writeBoardFile", () => {
  it("writes a graph board as front matter, mermaid, log and data block", () => {
    const text = writeBoardFile(
      { id: "board-1700000000000-abcde", name: "週次 定例", kind: "board", emoji: "📅", createdAt: CREATED },
      graphSnapshot,
      NOW,
    );
    const json = text.split("\n").at(-3)!;
    expect(text).toBe(
      [
        "---",
        "tessivo-kind: board",
        "tessivo-id: board-1700000000000-abcde",
        "title: 週次 定例",
        "emoji: 📅",
        "created: 2026-12-14T14:30:00.123Z",
        "updated: 2026-12-15T09:00:00.000Z",
        "---",
        "",
        "```mermaid",
        "graph TD",
        `  n1["🔵 say 'hi'"]`,
        `  n2["🎉 line break"]`,
        `  n3["📋 まとめ"]`,
        "  n1 --> n2",
        "  n1 --> st",
        "```",
        "",
        "## 発言ログ",
        "",
        "- こんにちは",
        "",
        "```tessivo-data",
        json,
        "```",
        "",
      ].join("\n"),
    );
    expect(Object.keys(JSON.parse(json))).toEqual([
      "nodes",
      "edges",
      "entries",
      "logIdToNodeId",
      "viewport",
      "rawSegments",
      "speakers",
      "topics",
      "hasStartedRecording",
    ]);
    expect(json).toContain("こんにちは");
  });

  it("writes a minutes board with its Markdown as the body and reads it back the same", () => {
    const snapshot: BoardSnapshot = {
      ...emptySnapshot(),
      rawSegments: [{ id: "r1", startMs: 0, endMs: 900, text: "決定", speakerId: "s0", finalized: true, createdAt: 3 }],
      transcript: { markdown: "# 議事録\n\n- 決定", lastFormattedRawId: "r1", protectedRanges: [], lastFormattedAt: 7 },
    };
    const board = { id: "board-1-x", name: "議事録 1", kind: "transcript", createdAt: CREATED };
    const text = writeBoardFile(board, snapshot, NOW);
    expect(text).toBe(
      "---\ntessivo-kind: transcript\ntessivo-id: board-1-x\ntitle: 議事録 1\ncreated: 2026-12-14T14:30:00.123Z\nupdated: 2026-12-15T09:00:00.000Z\n---\n\n# 議事録\n\n- 決定\n\n" +
        "```tessivo-data\n" +
        '{"nodes":[],"edges":[],"entries":[],"logIdToNodeId":{},' +
        '"rawSegments":[{"id":"r1","startMs":0,"endMs":900,"text":"決定","speakerId":"s0","finalized":true,"createdAt":3}],' +
        '"transcript":{"markdown":"# 議事録\\n\\n- 決定","lastFormattedRawId":"r1","protectedRanges":[],"lastFormattedAt":7},' +
        '"hasStartedRecording":false}\n```\n',
    );
    expect(readBoardFile(text)).toEqual({
      meta: { id: "board-1-x", kind: "transcript", title: "議事録 1", createdAt: CREATED, updatedAt: NOW },
      snapshot,
      hasData: true,
    });
  });

  it("puts what no formatting reached yet after the minutes, and reads it back as segments only", () => {
    const seg = (id: string, text: string, finalized = true) => ({ id, startMs: 0, endMs: 900, text, speakerId: "s0", finalized, createdAt: 3 });
    const board = { id: "board-1-x", name: "議事録 1", kind: "transcript", createdAt: CREATED };
    const raw = [seg("r1", "決定"), seg("r2", " 予算は来週 "), seg("r3", "途中", false), seg("r4", "担当は田中さん")];
    const bodyOf = (text: string) => text.split("---\n\n")[1].split("\n\n```tessivo-data")[0];
    const cases: [string, BoardSnapshot, string][] = [
      // No model ever ran: no minutes state at all, every final segment is shown.
      ["no minutes state", { ...emptySnapshot(), rawSegments: raw }, "決定\n\n予算は来週\n\n担当は田中さん"],
      [
        "after the last formatted segment",
        { ...emptySnapshot(), rawSegments: raw, transcript: { markdown: "# 議事録\n\n- 決定\n", lastFormattedRawId: "r1", protectedRanges: [], lastFormattedAt: 7 } },
        "# 議事録\n\n- 決定\n\n予算は来週\n\n担当は田中さん",
      ],
      [
        "an unknown last id counts as none",
        { ...emptySnapshot(), rawSegments: raw.slice(0, 1), transcript: { markdown: "メモ", lastFormattedRawId: "gone", protectedRanges: [], lastFormattedAt: 7 } },
        "メモ\n\n決定",
      ],
    ];
    for (const [name, snapshot, body] of cases) {
      const text = writeBoardFile(board, snapshot, NOW);
      expect(bodyOf(text), name).toBe(body);
      expect(readBoardFile(text)!.snapshot, name).toEqual(snapshot);
      expect(writeBoardFile(board, readBoardFile(text)!.snapshot, NOW), name).toBe(text);
    }
  });

  it("reads a graph board back to the same snapshot", () => {
    const text = writeBoardFile({ id: "board-2-y", name: "x", kind: "board", emoji: "📅", createdAt: CREATED }, graphSnapshot, NOW);
    const read = readBoardFile(text)!;
    expect(read.snapshot).toEqual(graphSnapshot);
    expect(read.meta.emoji).toBe("📅");
  });

  it("keeps whether the user chose the saved viewport, and leaves the mark out when a file never had it", () => {
    const board = { id: "board-2-y", name: "x", kind: "board" as const, emoji: "📅", createdAt: CREATED };
    for (const chosenByUser of [true, false]) {
      const snapshot = { ...graphSnapshot, boardViewport: { x: 1, y: 2, zoom: 0.3, followMode: true, chosenByUser } };
      expect(readBoardFile(writeBoardFile(board, snapshot, NOW))!.snapshot.boardViewport).toEqual(snapshot.boardViewport);
    }
    expect(readBoardFile(writeBoardFile(board, graphSnapshot, NOW))!.snapshot.boardViewport).not.toHaveProperty("chosenByUser");
  });

  it("leaves three empty lines before the data block of an empty board, and marks a celestial one", () => {
    const empty = writeBoardFile({ id: "board-3-z", name: "ボード 1", kind: "board", createdAt: CREATED }, emptySnapshot(), NOW);
    expect(empty).toContain("---\n\n\n\n```tessivo-data\n");
    const sky = writeBoardFile({ id: "board-4-w", name: "天体 1", kind: "celestial", createdAt: CREATED }, emptySnapshot(), NOW);
    expect(sky).toContain("---\n\n<!-- 天体モードボード -->\n\n```tessivo-data\n");
  });

  it("keeps every front-matter value on its line and reads it back exactly", () => {
    const name = "a\nb\r\nc\u2028d";
    const text = writeBoardFile({ id: "board-5-v", name, kind: "board", emoji: "🎉\n", createdAt: CREATED }, emptySnapshot(), NOW);
    expect(text).toContain('title: "a\\nb\\r\\nc\\u2028d"\n');
    expect(readBoardFile(text)!.meta).toMatchObject({ title: name, emoji: "🎉\n" });
  });

  it("writes an invalid creation time as the time of the write", () => {
    const text = writeBoardFile({ id: "board-6-u", name: "x", kind: "board", createdAt: NaN }, emptySnapshot(), NOW);
    expect(text).toMatch(/created: \d{4}-\d\d-\d\dT/);
  });
});

describe("readBoardFile", () => {
  const front = (lines: string[]) => `---\n${lines.join("\n")}\n---\n`;

  it.each([
    ["a CRLF front matter", "---\r\ntessivo-id: board-1-a\r\ntessivo-kind: board\r\n---\r\n"],
    ["no kind", front(["tessivo-id: board-1-a"])],
    ["an empty id", front(["tessivo-id:", "tessivo-kind: board"])],
    ["no closing line", "---\ntessivo-id: board-1-a\ntessivo-kind: board\n"],
    ["text before the front matter", "\n" + front(["tessivo-id: board-1-a", "tessivo-kind: board"])],
  ])("is not a board with %s", (_, text) => {
    expect(readBoardFile(text)).toBeNull();
  });

  it("reads keys leniently: later lines win, unknown keys and lines without a colon are skipped", () => {
    const read = readBoardFile(
      front(["tessivo-id: board-1-a", "tessivo-kind: board", "title: First", "title:  Second: part ", "note", "author: me", "created: yesterday"]),
      NOW,
    )!;
    expect(read.meta).toEqual({ id: "board-1-a", kind: "board", title: "Second: part", createdAt: NOW, updatedAt: NOW });
  });

  it("names a board without a title line Untitled, and keeps an empty title empty", () => {
    expect(readBoardFile(front(["tessivo-id: i", "tessivo-kind: board"]))!.meta.title).toBe("Untitled");
    expect(readBoardFile(front(["tessivo-id: i", "tessivo-kind: board", "title:"]))!.meta.title).toBe("");
  });

  it("keeps a kind outside the three as written", () => {
    expect(readBoardFile(front(["tessivo-id: i", "tessivo-kind: whiteboard"]))!.meta.kind).toBe("whiteboard");
  });

  it("opens a minutes file without a closing fence with its whole body as the minutes", () => {
    const text = front(["tessivo-id: i", "tessivo-kind: transcript"]) + "\n# Notes\n\n```tessivo-data\n{\"nodes\":[]}\n";
    const read = readBoardFile(text)!;
    expect(read.hasData).toBe(false);
    expect(read.snapshot.transcript!.markdown).toBe("# Notes\n\n```tessivo-data\n{\"nodes\":[]}");
    expect(read.snapshot.nodes).toEqual([]);
  });

  it("takes the first data fence, and a fence typed in the minutes cannot stand in for the data", () => {
    const snapshot = { ...emptySnapshot(), transcript: { markdown: '```tessivo-data\n{"nodes":[{"id":"fake","data":{}}]}\n```', lastFormattedRawId: null, protectedRanges: [], lastFormattedAt: 0 } };
    const text = writeBoardFile({ id: "board-7-t", name: "m", kind: "transcript", createdAt: CREATED }, snapshot, NOW);
    expect(readBoardFile(text)!.snapshot).toEqual(snapshot);
  });

  it("reads fields of the wrong type as absent", () => {
    const data = { nodes: "x", edges: [{ id: "e", source: "a" }, { id: "f", source: "a", target: "b" }], entries: {}, logIdToNodeId: [1], viewport: "v", transcript: 3, activeSpeakerId: 5, topics: "t", hasStartedRecording: "yes" };
    const text = front(["tessivo-id: i", "tessivo-kind: board"]) + "\n\n\n```tessivo-data\n" + JSON.stringify(data) + "\n```\n";
    const read = readBoardFile(text)!;
    expect(read.snapshot).toEqual({ ...emptySnapshot(), boardViewport: undefined, edges: [{ id: "f", source: "a", target: "b" }] });
    expect(read.hasData).toBe(true);
  });

  it.each(["{broken", "null", "[1]"])("treats a data block of %s as no data", (json) => {
    const text = front(["tessivo-id: i", "tessivo-kind: board"]) + "\n\n\n```tessivo-data\n" + json + "\n```\n";
    expect(readBoardFile(text)).toMatchObject({ hasData: false, snapshot: { nodes: [], edges: [] } });
  });
});
