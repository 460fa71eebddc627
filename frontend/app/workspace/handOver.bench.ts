// @vitest-environment node
// What handing the shown board's text to the shell costs the page per change on a board the size
// of a two-hour meeting (1,000 nodes, 2,400 log entries), beside the page's own write of the same
// board built from nothing. Run: npx vitest bench app/workspace/handOver
import { bench, describe } from "vitest";
import { emptySnapshot } from "../../model/boards";
import type { BoardMeta, BoardSnapshot, GraphNode } from "../../model/types";
import { meetingGraph } from "../../test/bench/graphs";
import { RecordTexts, writeBoardFileInSlices } from "./vaultPort";

const NOW = 1_800_000_000_000;
const BOARD: BoardMeta = { id: "board-1-abcde", name: "定例", kind: "board", createdAt: 1, updatedAt: 1 };
const graph = meetingGraph(1_000, NOW);
const entries = Array.from({ length: 2_400 }, (_, i) => ({
  id: `log-${i}`,
  text: "来月のリリース日程を確定したい。ただしテスト工程が足りないので品質が心配です",
  trigger: null,
  nodeIds: [`node-${i % 1_000}`],
}));
const snapshot = (nodes: GraphNode[]): BoardSnapshot => ({ ...emptySnapshot(), nodes, edges: graph.edges, entries });
const noPause = async () => {};

const warm = new RecordTexts();
await writeBoardFileInSlices(BOARD, snapshot(graph.nodes), { texts: warm, pause: noPause });
let n = 0;

describe("a change on a two-hour board", () => {
  bench("hand-over: one node relabelled, text built from the earlier records and encoded for the bridge", async () => {
    n += 1;
    const nodes = graph.nodes.slice();
    nodes[n % nodes.length] = { ...nodes[n % nodes.length], data: { ...nodes[n % nodes.length].data, label: `変更 ${n}` } };
    const text = await writeBoardFileInSlices(BOARD, snapshot(nodes), { texts: warm, pause: noPause });
    JSON.stringify({ board: BOARD.id, seq: n, path: "/v/定例.md", text, stamp: "s", keepsOthersText: false });
  });

  bench("reference: the same board's file text built from nothing", async () => {
    await writeBoardFileInSlices(BOARD, snapshot(graph.nodes), { texts: new RecordTexts(), pause: noPause });
  });
});
