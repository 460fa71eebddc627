import { describe, expect, it } from "vitest";
import { emptySnapshot } from "../model/boards";
import type { BoardSnapshot, GraphNode } from "../model/types";
import { writeBoardFile } from "./boardFile";
import { RecordTexts, writeBoardFileInSlices } from "./boardFileInSlices";

const NOW = Date.UTC(2026, 11, 15, 9, 0, 0, 0);
const node = (i: number, data: Partial<GraphNode["data"]> = {}): GraphNode => ({
  id: `n${i}`,
  type: "tessivoNode",
  position: { x: i, y: -i },
  data: { label: `話題 "${i}"\n続き`, trigger: i % 2 ? "anchor" : null, ...data },
});

const big: BoardSnapshot = {
  ...emptySnapshot(),
  nodes: [...Array.from({ length: 300 }, (_, i) => node(i)), node(300, { isLive: true }), node(301, { isSticker: true, emoji: "📌" })],
  edges: Array.from({ length: 299 }, (_, i) => ({ id: `e${i}`, source: `n${i}`, target: `n${i + 1}`, data: { kind: "structure" } })),
  entries: Array.from({ length: 300 }, (_, i) => ({ id: `u-${i}`, text: i % 7 ? ` 発言 ${i} ` : "  ", trigger: null, nodeIds: [`n${i}`] })),
  logIdToNodeId: Object.fromEntries(Array.from({ length: 300 }, (_, i) => [`u-${i}`, `n${i}`])),
  boardViewport: { x: 1, y: 2, zoom: 0.5, followMode: false },
  topics: [{ id: "topic-1-abcde", label: "予算", createdAt: 5 }],
  hasStartedRecording: true,
};

describe("writeBoardFileInSlices", () => {
  const record = { id: "board-1-abcde", name: "週次", kind: "board" as const, createdAt: 1 };

  it("writes exactly the text of writeBoardFile, pausing between slices", async () => {
    let pauses = 0;
    const text = await writeBoardFileInSlices(record, big, { now: NOW, pause: async () => void pauses++, sliceChars: 1024 });
    expect(text).toBe(writeBoardFile(record, big, NOW));
    expect(pauses).toBeGreaterThan(10);
  });

  it("builds again only the records that changed since the last write, and writes them", async () => {
    const texts = new RecordTexts();
    await writeBoardFileInSlices(record, big, { now: NOW, pause: async () => {}, texts });
    const entries = big.entries!.slice();
    entries[10] = { ...entries[10], text: "書き換えた発言" };
    entries.push({ id: "u-new", text: "新しい発言", trigger: null, nodeIds: [] });
    const nodes = big.nodes.map((n, i) => (i === 5 ? { ...n, data: { ...n.data, label: "改名" } } : n));
    const later = { ...big, entries, nodes };
    let pauses = 0;
    const text = await writeBoardFileInSlices(record, later, { now: NOW + 1, pause: async () => void pauses++, sliceChars: 1024, texts });
    expect(text).toBe(writeBoardFile(record, later, NOW + 1));
    // The whole board is dozens of slices (above); what changed is less than one.
    expect(pauses).toBeLessThanOrEqual(1);
  });

  it.each([
    ["an empty graph board", "board", emptySnapshot()],
    ["a minutes board", "transcript", { ...emptySnapshot(), transcript: { markdown: "# 議事録", lastFormattedRawId: null, protectedRanges: [], lastFormattedAt: 0 } }],
    ["a celestial board", "celestial", { ...emptySnapshot(), celestial: { bodies: [], solarSystems: [], wormholes: [], camera: { x: 0, y: 0, zoom: 1 } } as never }],
    ["fields without a JSON form", "board", { ...emptySnapshot(), rawSegments: [undefined, { id: "x", f: () => 1 }] as never, logIdToNodeId: { a: undefined } as never }],
  ])("writes %s as writeBoardFile does", async (_, kind, snapshot) => {
    const r = { ...record, kind: kind as "board" };
    expect(await writeBoardFileInSlices(r, snapshot as BoardSnapshot, { now: NOW, pause: async () => {}, sliceChars: 8 })).toBe(writeBoardFile(r, snapshot as BoardSnapshot, NOW));
  });
});
