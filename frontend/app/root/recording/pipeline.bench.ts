// @vitest-environment node
// From a final text to its nodes in the graph store, with the buffer flushed at once
// (the pause the flush rules wait for, 3,000 to 5,500 ms, is by design and not counted).
// Rule-based, and through the real extraction client against a loopback Ollama that
// answers at once. Run: npx vitest bench app/root/pipeline
import { afterAll, bench, describe } from "vitest";
import { resetExtractionStateForTesting } from "../../../ai/extraction";
import { installFakeSettings } from "../../../ai/testing/fakeSettings";
import { startFakeServer } from "../../../ai/testing/fakeServer";
import { meetingGraph } from "../../../test/bench/graphs";
import { useBoardStore } from "../../../session/boardStore";
import { useGraphStore } from "../../../graph/graphStore";
import { createBoardPipeline } from "./boardPipeline";

const BOARD = "board-1-abcde";
const TEXT = "来月のリリース日程を確定したい。ただしテスト工程が足りないので品質が心配です";
const BASE = meetingGraph(60, Date.now());

const server = await startFakeServer({ ollamaOriginCheck: true });
server.route("POST /api/chat", {
  kind: "json",
  body: {
    message: {
      role: "assistant",
      content: JSON.stringify({
        nodes: [
          { label: "リリース日程の確定", position: "1", trigger: "summary" },
          { label: "テスト工程の不足", position: "1-1", trigger: "contrast" },
        ],
      }),
    },
  },
});
afterAll(() => server.close());

function freshBoard() {
  useBoardStore.setState({
    boards: [{ id: BOARD, name: "ボード 1", kind: "board", createdAt: 1, updatedAt: 1 }],
    openTabIds: [BOARD],
    activeBoardId: BOARD,
    snapshots: {},
  });
  useGraphStore.getState().replaceGraph({ nodes: BASE.nodes, edges: BASE.edges });
}

function pipeline() {
  return createBoardPipeline({
    engine: () => null,
    params: () => ({ askConfirm: async () => true, onLogReset: () => {}, boardKind: "board" }),
  });
}

const finalToNodes = (expected: string) => async () => {
  freshBoard();
  const p = pipeline();
  p.handleFinal({ id: "u-1", text: TEXT, trigger: null, isFinal: true });
  await p.flushUtteranceBuffer();
  p.dispose();
  if (!useGraphStore.getState().nodes.some((n) => n.data.label === expected)) throw new Error(`no node ${expected}`);
};

describe("final text to nodes in the store (60-node board)", () => {
  bench(
    "rule-based",
    finalToNodes("テスト工程が足りない"),
    {
      setup: async () => {
        await installFakeSettings({ tessivo_ai_enabled: false });
      },
      time: 2000,
    },
  );
  bench(
    "fake model answering at once",
    finalToNodes("テスト工程の不足"),
    {
      setup: async () => {
        await installFakeSettings({
          tessivo_ai_enabled: true,
          tessivo_ai_config: { provider: "ollama", model: "qwen2.5:7b", apiKey: "", baseUrl: server.url },
        });
        resetExtractionStateForTesting();
      },
      time: 2000,
    },
  );
});
