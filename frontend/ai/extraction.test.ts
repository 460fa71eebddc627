// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeIpc } from "../platform/testing";
import type { AiConfig } from "./aiConfig";
import { EXTRACTION_PROMPT } from "./debugPrompts";
import { batchScoreUtterances, resetExtractionStateForTesting, type BatchScoreResult } from "./extraction";
import { setServiceHostsForTesting } from "./hosts";
import { ensureLocalStorage } from "./testing/fakeSettings";
import { startFakeServer, type FakeServer } from "./testing/fakeServer";
import { FAKE_CLOCKS, settle, until } from "./testing/waitFor";

ensureLocalStorage();

let server: FakeServer;
beforeEach(async () => {
  server = await startFakeServer({ ollamaOriginCheck: true });
  setServiceHostsForTesting({ anthropic: server.url, openai: server.url, gemini: server.url, openrouter: server.url + "/api" });
  resetExtractionStateForTesting();
});
afterEach(async () => {
  vi.useRealTimers();
  setServiceHostsForTesting(null);
  await server.close();
});

const local = (model: string): AiConfig => ({ provider: "local", model, apiKey: "", baseUrl: server.url });
const claude: AiConfig = { provider: "claude", model: "claude-haiku-4-5", apiKey: "sk-ant-test" };
const ollamaReply = (content: string, thinking?: string) => ({ kind: "json" as const, body: { message: { role: "assistant", content, thinking } } });
const claudeReply = (text: string) => ({ kind: "json" as const, body: { content: [{ type: "text", text }] } });

function track(p: Promise<BatchScoreResult>) {
  const box: { result?: BatchScoreResult } = {};
  void p.then((r) => (box.result = r));
  return box;
}

describe("extraction requests", () => {
  it("sends the outline and batch with the JSON-mode options and parses a fenced reply", async () => {
    server.route("POST /api/chat", ollamaReply('```json\n{"nodes":[{"label":"予算の見直し","position":"1","trigger":"anchor"}]}\n```'));
    const result = await batchScoreUtterances("予算を見直したい", "1. 予算", local("qwen2.5:7b"));
    expect(result).toEqual({ nodes: [{ label: "予算の見直し", position: "1", trigger: "anchor" }], usedAI: true, answered: true });
    expect(server.requests[0].body).toBe(
      JSON.stringify({
        model: "qwen2.5:7b",
        messages: [
          { role: "system", content: EXTRACTION_PROMPT },
          { role: "user", content: "現在のツリー:\n1. 予算\n\n発言:「予算を見直したい」" },
        ],
        stream: false,
        format: "json",
        options: { temperature: 0.1, num_predict: 600 },
      }),
    );
  });

  it("gives Gemma-4 models think off and their own options, and falls back to qwen2.5:7b", async () => {
    server.route("POST /api/chat", ollamaReply('{"nodes":[]}'));
    await batchScoreUtterances("a", "なし", local("gemma4:e4b"));
    await batchScoreUtterances("a", "なし", local(""));
    const [gemma, unnamed] = server.requests.map((r) => r.json as Record<string, unknown>);
    expect(gemma).toMatchObject({ format: "json", think: false });
    expect(gemma.options).toEqual({ temperature: 0.1, top_p: 0.9, top_k: 32, num_predict: 400, num_ctx: 4096, repeat_penalty: 1.1 });
    expect(unnamed.model).toBe("qwen2.5:7b");
    expect(unnamed).not.toHaveProperty("think");
  });

  it("reads the thinking text when the content is empty", async () => {
    server.route("POST /api/chat", ollamaReply("", 'Thinking... [{"label":"採用計画の前倒し"}]'));
    const result = await batchScoreUtterances("採用を前倒し", "なし", local("qwen3"));
    expect(result.nodes.map((n) => n.label)).toEqual(["採用計画の前倒し"]);
  });

  it("counts a reply that does not parse as answered with no nodes", async () => {
    server.route("POST /v1/messages", claudeReply("ノードはありません"));
    expect(await batchScoreUtterances("えっと", "なし", claude)).toEqual({ nodes: [], usedAI: true, answered: true });
    const body = server.requests[0].json as Record<string, unknown>;
    expect(body.max_tokens).toBe(200);
  });
});

describe("time-outs, retries and back-off", () => {
  it("fails a cloud batch after 10 s and ignores the late reply", async () => {
    vi.useFakeTimers(FAKE_CLOCKS);
    server.route("POST /v1/messages", { ...claudeReply('[{"label":"遅い返事"}]'), delayMs: 12000 });
    const box = track(batchScoreUtterances("x", "なし", claude));
    await until(() => server.requests.length === 1);
    await vi.advanceTimersByTimeAsync(9999);
    expect(box.result).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    await until(() => box.result !== undefined);
    expect(box.result).toEqual({ nodes: [], usedAI: false, aiError: "batchScoreUtterances timeout after 10000ms", answered: false });
    await vi.advanceTimersByTimeAsync(3000);
    await settle();
    expect(box.result?.usedAI).toBe(false);
  });

  it("limits an OpenRouter batch to one attempt of 25 s", async () => {
    vi.useFakeTimers(FAKE_CLOCKS);
    server.route("POST /api/v1/chat/completions", { kind: "hang" });
    const box = track(batchScoreUtterances("x", "なし", { provider: "openrouter", model: "z-ai/glm-4.5-air:free", apiKey: "k" }));
    await until(() => server.requests.length === 1);
    await vi.advanceTimersByTimeAsync(24999);
    expect(box.result).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    await until(() => box.result !== undefined);
    expect(box.result?.aiError).toBe("batchScoreUtterances timeout after 25000ms");
    expect(server.requests).toHaveLength(1);
  });

  it("gives the on-device model two attempts of 45 s, 500 ms apart", async () => {
    vi.useFakeTimers(FAKE_CLOCKS);
    const ipc = installFakeIpc();
    ipc.on("apple_llm_generate", () => new Promise(() => undefined));
    const box = track(batchScoreUtterances("x", "なし", { provider: "apple", model: "system", apiKey: "" }));
    await until(() => ipc.calls.length === 1);
    expect(ipc.calls[0].args).toEqual({ system: EXTRACTION_PROMPT, prompt: "現在のツリー:\nなし\n\n発言:「x」" });
    await vi.advanceTimersByTimeAsync(45000 + 499);
    expect(ipc.calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    await until(() => ipc.calls.length === 2);
    await vi.advanceTimersByTimeAsync(45000);
    await until(() => box.result !== undefined);
    expect(box.result?.aiError).toBe("batchScoreUtterances timeout after 45000ms");
  });

  it("retries an empty local reply at once and an error after 500 ms, returning the second error", async () => {
    vi.useFakeTimers(FAKE_CLOCKS);
    server.sequence("POST /api/chat", [ollamaReply("   "), ollamaReply('[{"label":"予算の見直し"}]')]);
    const first = await batchScoreUtterances("x", "なし", local("qwen2.5:7b"));
    expect(first.nodes.map((n) => n.label)).toEqual(["予算の見直し"]);
    expect(server.requests).toHaveLength(2);

    server.sequence("POST /api/chat", [
      { kind: "text", status: 500, body: "boom" },
      { kind: "text", status: 503, body: "busy" },
    ]);
    const box = track(batchScoreUtterances("x", "なし", local("qwen2.5:7b")));
    await until(() => server.requests.length === 3);
    await settle();
    await vi.advanceTimersByTimeAsync(499);
    await settle();
    expect(server.requests).toHaveLength(3);
    await vi.advanceTimersByTimeAsync(1);
    await until(() => box.result !== undefined);
    expect(server.requests).toHaveLength(4);
    expect(box.result).toEqual({ nodes: [], usedAI: false, aiError: "Ollama 503", answered: true });
  });

  it("reports an empty answer on every attempt as an empty response", async () => {
    server.route("POST /api/chat", ollamaReply(""));
    expect(await batchScoreUtterances("x", "なし", local("qwen2.5:7b"))).toEqual({
      nodes: [],
      usedAI: false,
      aiError: "batchScore: empty response",
      answered: true,
    });
    expect(server.requests).toHaveLength(2);
  });

  it("tells a refused connection apart from an answer", async () => {
    const url = server.url;
    await server.close();
    const result = await batchScoreUtterances("x", "なし", { ...local("qwen2.5:7b"), baseUrl: url });
    expect(result.usedAI).toBe(false);
    expect(result.answered).toBe(false);
    expect(result.aiError).toBeTruthy();
    server = await startFakeServer({ ollamaOriginCheck: true });
  });

  it("runs one extraction at a time", async () => {
    vi.useFakeTimers(FAKE_CLOCKS);
    server.sequence("POST /v1/messages", [{ ...claudeReply('[{"label":"一件目の話題"}]'), delayMs: 1000 }, claudeReply('[{"label":"二件目の話題"}]')]);
    const a = track(batchScoreUtterances("a", "なし", claude));
    const b = track(batchScoreUtterances("b", "なし", claude));
    await until(() => server.requests.length === 1);
    await vi.advanceTimersByTimeAsync(500);
    await settle();
    expect(server.requests).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(500);
    await until(() => b.result !== undefined);
    expect(a.result?.nodes[0].label).toBe("一件目の話題");
    expect(b.result?.nodes[0].label).toBe("二件目の話題");
    expect(server.requests[1].at).toBeGreaterThanOrEqual(server.requests[0].at + 1000);
  });

  it("pauses 5 s before the batch after two failures, and counts afresh", async () => {
    vi.useFakeTimers(FAKE_CLOCKS);
    server.route("POST /v1/messages", { kind: "text", status: 529, body: "overloaded" });
    expect((await batchScoreUtterances("1", "なし", claude)).aiError).toBe("Claude 529");
    expect((await batchScoreUtterances("2", "なし", claude)).aiError).toBe("Claude 529");
    const third = track(batchScoreUtterances("3", "なし", claude));
    await settle();
    await vi.advanceTimersByTimeAsync(4999);
    await settle();
    expect(server.requests).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(1);
    await until(() => third.result !== undefined);
    expect(server.requests).toHaveLength(3);
    // The count was reset before the third failure, so the fourth goes at once.
    const fourth = track(batchScoreUtterances("4", "なし", claude));
    await until(() => fourth.result !== undefined);
    expect(server.requests).toHaveLength(4);
  });
});
