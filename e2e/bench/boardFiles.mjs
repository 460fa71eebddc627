// Board files for the benchmarks, in the form the app writes them: front matter, a mermaid
// body with the statement log, and the fenced data block holding the board's full state.
import fs from "node:fs";
import path from "node:path";

const TRIGGERS = [null, "anchor", "branch", "contrast", "summary"];
const EMOJI = { anchor: "🔵", branch: "🌿", contrast: "⚡", summary: "📋" };
const PHRASES = [
  "来期の予算配分",
  "採用計画の見直し",
  "顧客インタビューの結果",
  "リリース日程の調整",
  "品質指標の定義",
  "サポート窓口の一本化",
  "価格改定の影響",
  "競合製品との比較",
];

/**
 * A graph board of `count` nodes in a tree: each node hangs under an earlier one, laid out on a
 * grid 240 x 120 apart, every node with its log entry.
 */
export function graphState(count, seed = 0) {
  const nodes = [];
  const edges = [];
  const entries = [];
  const logIdToNodeId = {};
  const columns = Math.max(1, Math.ceil(Math.sqrt(count * 2)));
  for (let i = 0; i < count; i++) {
    const id = `node-${seed}-${i}`;
    const logId = `batch-${seed}-${Math.floor(i / 3)}`;
    const trigger = TRIGGERS[(i + seed) % TRIGGERS.length];
    const label = `${PHRASES[(i + seed) % PHRASES.length]} ${i + 1}`;
    nodes.push({
      id,
      type: "tessivoNode",
      position: { x: (i % columns) * 240, y: Math.floor(i / columns) * 120 },
      data: { label, trigger, tone: "exploring", logId, utteranceId: `u-${seed}-${i}`, updatedAt: 1_765_000_000_000 + i * 1000 },
    });
    if (i > 0) {
      const parent = `node-${seed}-${Math.floor((i - 1) / 3)}`;
      edges.push({ id: `e-${parent}-${id}`, source: parent, target: id, sourceHandle: "bottom", targetHandle: "top" });
    }
    logIdToNodeId[logId] = id;
    entries.push({ id: `log-${seed}-${i}`, text: `${label}について話しました。`, trigger, nodeIds: [id] });
  }
  return { nodes, edges, entries, logIdToNodeId };
}

/** The text of a graph board file. */
export function boardFileText({ id, title, createdAt, updatedAt, state, viewport }) {
  const iso = (ms) => new Date(ms).toISOString();
  const mermaid = ["```mermaid", "graph TD"];
  for (const n of state.nodes) {
    const emoji = n.data.trigger ? EMOJI[n.data.trigger] : "⬜";
    mermaid.push(`  ${n.id}["${emoji} ${n.data.label}"]`);
  }
  for (const e of state.edges) mermaid.push(`  ${e.source} --> ${e.target}`);
  mermaid.push("```");
  const log = ["## 発言ログ", "", ...state.entries.map((e) => `- ${e.text}`)];
  const data = {
    nodes: state.nodes,
    edges: state.edges,
    entries: state.entries,
    logIdToNodeId: state.logIdToNodeId,
    viewport: viewport ?? { x: 0, y: 0, zoom: 1, followMode: false },
    rawSegments: [],
    hasStartedRecording: true,
  };
  const body = state.nodes.length > 0 ? `${mermaid.join("\n")}\n\n${log.join("\n")}` : "";
  return [
    "---",
    "tessivo-kind: board",
    `tessivo-id: ${id}`,
    `title: ${title}`,
    `created: ${iso(createdAt)}`,
    `updated: ${iso(updatedAt)}`,
    "---",
    "",
    body,
    "",
    "```tessivo-data",
    JSON.stringify(data),
    "```",
    "",
  ].join("\n");
}

/** Writes `count` graph boards of `nodesEach` nodes into `vault`; returns the total bytes written. */
export function writeBoards(vault, count, nodesEach) {
  fs.mkdirSync(vault, { recursive: true });
  let bytes = 0;
  const base = Date.UTC(2026, 0, 5, 9, 0, 0);
  for (let i = 0; i < count; i++) {
    const created = base + i * 3_600_000;
    const text = boardFileText({
      id: `board-${created}-${i.toString(36).padStart(5, "0")}`,
      title: `定例会議 ${i + 1}`,
      createdAt: created,
      updatedAt: created + 1_800_000,
      state: graphState(nodesEach, i),
    });
    fs.writeFileSync(path.join(vault, `定例会議-${i + 1}.md`), text);
    bytes += Buffer.byteLength(text);
  }
  return bytes;
}

/** One board of 300 nodes, "大きな会議", in the vault of `dataDir`, shown zoomed out and out of follow mode. */
export function writeBigBoard(dataDir) {
  const vault = path.join(dataDir, "vault");
  fs.mkdirSync(vault, { recursive: true });
  const created = Date.UTC(2026, 0, 5, 9);
  fs.writeFileSync(
    path.join(vault, "大きな会議.md"),
    boardFileText({
      id: `board-${created}-big00`,
      title: "大きな会議",
      createdAt: created,
      updatedAt: created + 60_000,
      state: graphState(300, 7),
      viewport: { x: 40, y: 40, zoom: 0.6, followMode: false },
    }),
  );
}
