// @vitest-environment node
// A batch whose model call fails still gets the rule-based nodes, with a Japanese notice
// that says why; against a loopback server, as the page would meet the engine.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { AiConfig } from "../ai/aiConfig";
import { resetExtractionStateForTesting } from "../ai/extraction";
import { setServiceHostsForTesting } from "../ai/hosts";
import { installFakeSettings } from "../ai/testing/fakeSettings";
import { startFakeServer, type FakeServer } from "../ai/testing/fakeServer";
import { writeSetting } from "../settings/settingsStore";
import { ENGINE_UNREACHABLE_NOTICE, extractNodesForBatch, ruleBasedBatchNodes } from "./processBatchExtract";

const BATCH = "来月のリリース日程を確定したいです。ただしテスト工程がまだ足りていません";

let server: FakeServer;
beforeEach(async () => {
  await installFakeSettings();
  server = await startFakeServer({ ollamaOriginCheck: true });
  setServiceHostsForTesting({ anthropic: server.url });
  resetExtractionStateForTesting();
});
afterEach(async () => {
  setServiceHostsForTesting(null);
  await server.close();
});

const useConfig = (config: AiConfig) => writeSetting("tessivo_ai_config", config, { sensitive: true });
const labels = (r: { nodes: { label: string }[] }) => r.nodes.map((n) => n.label);

describe("extractNodesForBatch", () => {
  it("falls back to the rule-based nodes when nothing answers at the engine's address", async () => {
    const url = server.url;
    await server.close();
    await useConfig({ provider: "local", model: "qwen2.5:7b", apiKey: "", baseUrl: url });
    const result = await extractNodesForBatch(BATCH, "なし");
    expect(labels(result)).toEqual(labels(ruleBasedBatchNodes(BATCH)));
    expect(result.nodes.length).toBeGreaterThan(0);
    expect(result).toMatchObject({ usedAI: false, aiError: ENGINE_UNREACHABLE_NOTICE, engineAnswered: false });
    server = await startFakeServer({ ollamaOriginCheck: true });
  });

  it("keeps the service's status in the notice, so a key problem stays recognisable", async () => {
    server.route("POST /v1/messages", { kind: "text", status: 401, body: "bad key" });
    await useConfig({ provider: "claude", model: "claude-haiku-4-5", apiKey: "sk-ant-test" });
    const result = await extractNodesForBatch(BATCH, "なし");
    expect(result.aiError).toBe("AI エンジンが応答できませんでした（Claude 401）。AI なしでグラフを続けます。");
    expect(labels(result)).toEqual(labels(ruleBasedBatchNodes(BATCH)));
    // Only the local engine's state is reported.
    expect(result.engineAnswered).toBeUndefined();
  });

  it("takes the model's answer, empty or not, without the fallback", async () => {
    await useConfig({ provider: "local", model: "qwen2.5:7b", apiKey: "", baseUrl: server.url });
    server.sequence("POST /api/chat", [
      { kind: "json", body: { message: { content: '[{"label":"リリース日程の確定"}]' } } },
      { kind: "json", body: { message: { content: "[]" } } },
    ]);
    const answered = await extractNodesForBatch(BATCH, "なし");
    expect(labels(answered)).toEqual(["リリース日程の確定"]);
    expect(answered).toMatchObject({ usedAI: true, engineAnswered: true });
    expect(answered.aiError).toBeUndefined();
    expect(await extractNodesForBatch(BATCH, "1. リリース日程の確定")).toEqual({ nodes: [], usedAI: true, engineAnswered: true });
  });
});
