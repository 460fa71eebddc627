// @vitest-environment node
// The minutes client, the connection test, the planet client and the calls
// behind titles and knowledge cards, against a loopback server.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeIpc } from "../platform/testing";
import { writeSetting } from "../settings/settingsStore";
import type { AiConfig } from "./aiConfig";
import { suggestBoardTitle } from "./boardTitle";
import { BOARD_TITLE_PROMPT, INCREMENTAL_CORE_PROMPT, INCREMENTAL_OLLAMA_PROMPT, TRANSCRIPT_REVIEW_PROMPT } from "./debugPrompts";
import { setServiceHostsForTesting } from "./hosts";
import { askModelKnowledge, extractKnowledgeFacts } from "./knowledge";
import { minutesLimits, runMinutesCall } from "./minutesCall";
import { namePlanet } from "./planetName";
import { testConnection } from "./testConnection";
import { installFakeSettings } from "./testing/fakeSettings";
import { startFakeServer, type FakeServer } from "./testing/fakeServer";
import { FAKE_CLOCKS, until } from "./testing/waitFor";

let server: FakeServer;
beforeEach(async () => {
  await installFakeSettings();
  server = await startFakeServer({ ollamaOriginCheck: true });
  setServiceHostsForTesting({ anthropic: server.url, openai: server.url, gemini: server.url, openrouter: server.url + "/api", local: server.url });
});
afterEach(async () => {
  vi.useRealTimers();
  setServiceHostsForTesting(null);
  await server.close();
});

const local = (provider: "local" | "ollama", model = "qwen2.5:7b"): AiConfig => ({ provider, model, apiKey: "", baseUrl: server.url });
const ollama = (content: string) => ({ kind: "json" as const, body: { message: { content } } });
const json = (r: { json: unknown }) => r.json as Record<string, unknown>;

async function useConfig(config: AiConfig) {
  await writeSetting("tessivo_ai_config", config, { sensitive: true });
}

describe("minutes calls", () => {
  it.each([
    ["realtime", "local", 600, 15000],
    ["realtime", "ollama", 800, 20000],
    ["realtime", "apple", 800, 30000],
    ["review", "local", 1500, 18000],
    ["review", "ollama", 2000, 30000],
    ["review", "apple", 1800, 25000],
    ["polish", "claude", 2000, 30000],
    ["polish", "ollama", 3000, 60000],
    ["polish", "apple", 2400, 45000],
  ] as const)("%s with %s: %i tokens, %i ms", (step, provider, maxTokens, timeoutMs) => {
    expect(minutesLimits(step, provider)).toEqual({ maxTokens, timeoutMs });
  });

  it("sends the step's prompt and budget in JSON mode and times out with the step's text", async () => {
    vi.useFakeTimers(FAKE_CLOCKS);
    server.route("POST /api/chat", { kind: "hang" });
    const pending = runMinutesCall(local("local", "gemma4:e4b"), "review", '{"current":"x"}');
    const outcome = pending.then(
      () => "resolved",
      (e: Error) => e.message,
    );
    await until(() => server.requests.length === 1);
    expect(server.requests[0].body).toBe(
      JSON.stringify({
        model: "gemma4:e4b",
        messages: [
          { role: "system", content: TRANSCRIPT_REVIEW_PROMPT },
          { role: "user", content: '{"current":"x"}' },
        ],
        stream: false,
        format: "json",
        think: false,
        options: { temperature: 0.1, top_p: 0.95, top_k: 64, num_predict: 1500 },
      }),
    );
    await vi.advanceTimersByTimeAsync(18000);
    expect(await outcome).toBe("reviewTranscript timeout after 18000ms");
  });

  it("reads the reply and reports failed statuses, with the body for Claude only", async () => {
    server.route("POST /api/chat", ollama('{"operations":[]}'));
    expect(await runMinutesCall(local("ollama", ""), "realtime", "{}")).toBe('{"operations":[]}');
    expect(json(server.requests[0])).toMatchObject({ model: "qwen2.5:7b", options: { temperature: 0.1, num_predict: 800 } });

    server.route("POST /v1/messages", { kind: "text", status: 400, body: '{"error":"prompt too long"}' });
    await expect(runMinutesCall({ provider: "claude", model: "claude-haiku-4-5", apiKey: "sk-ant-9999" }, "polish", "{}")).rejects.toThrow(
      'Claude 400: {"error":"prompt too long"}',
    );
    server.route("POST /api/chat", { kind: "text", status: 404, body: "model not found" });
    await expect(runMinutesCall(local("local"), "realtime", "{}")).rejects.toThrow(/^Ollama 404$/);
  });

  it("gives the on-device model its preface", async () => {
    const ipc = installFakeIpc();
    ipc.on("apple_llm_generate", () => "{}");
    await runMinutesCall({ provider: "apple", model: "system", apiKey: "" }, "realtime", "U");
    expect(String(ipc.calls[0].args.system)).toMatch(/^あなたは業務会議・教育・個人メモの音声書き起こしを Markdown 議事録に整形する.*\n\nあなたは音声書き起こしを/s);
  });
});

describe("connection test", () => {
  it.each([
    ["a node", '{"nodes":[{"label":"テスト接続"}]}', '✓ 接続成功 — "テスト接続"'],
    ["no node", '{"nodes": []}', '✓ 接続成功 — "(空)"'],
    ["prose from a cloud model", "Sure! Here you go.", '✓ 接続成功 — "テスト"'],
  ])("reports %s", async (_name, text, message) => {
    server.route("POST /v1/chat/completions", { kind: "json", body: { choices: [{ message: { content: text } }] } });
    expect(await testConnection({ provider: "openai", model: "gpt-4o-mini", apiKey: "sk-test" })).toEqual({ ok: true, message });
    expect(json(server.requests[0])).toMatchObject({ max_tokens: 700, response_format: { type: "json_object" } });
    expect((json(server.requests[0]).messages as { content: string }[])[0].content).toBe(INCREMENTAL_CORE_PROMPT);
  });

  it("fails a local reply that does not parse with its first 100 characters", async () => {
    const prose = "あ".repeat(150);
    server.route("POST /api/chat", ollama(prose));
    expect(await testConnection(local("local", ""))).toEqual({
      ok: false,
      message: "✗ AI エンジン response parse failed: " + "あ".repeat(100),
    });
    expect(server.requests[0].body).toBe(
      JSON.stringify({
        model: "llama3",
        messages: [
          { role: "system", content: INCREMENTAL_OLLAMA_PROMPT },
          { role: "user", content: "発言:テスト" },
        ],
        stream: false,
        format: "json",
        options: { temperature: 0.1, num_predict: 900 },
      }),
    );
  });

  it("sends Claude its cached system block and reports a failed status with the body, key removed", async () => {
    server.route("POST /v1/messages", { kind: "text", status: 401, body: '{"error":"invalid x-api-key sk-ant-secret-777"}' });
    const result = await testConnection({ provider: "claude", model: "claude-sonnet-4-6", apiKey: "sk-ant-secret-777" });
    expect(result).toEqual({ ok: false, message: '✗ Claude 401: {"error":"invalid x-api-key ***"}' });
    const req = server.requests[0];
    expect(req.headers["anthropic-beta"]).toBe("prompt-caching-2024-07-31");
    expect(json(req)).toEqual({
      model: "claude-sonnet-4-6",
      max_tokens: 700,
      system: [{ type: "text", text: INCREMENTAL_CORE_PROMPT, cache_control: { type: "ephemeral" } }],
      messages: [{ role: "user", content: "発言: 「テスト」" }],
    });
  });

  it.each([
    ["gemini", "POST /v1beta/models/gemini-2.5-flash:generateContent", "✗ Gemini 403: denied"],
    ["openrouter", "POST /api/v1/chat/completions", "✗ OpenRouter 403: denied"],
    ["ollama", "POST /api/chat", "✗ AI エンジン 403: denied"],
  ] as const)("reports a failed %s status with its body", async (provider, route, message) => {
    server.route(route, { kind: "text", status: 403, body: "denied" });
    const config: AiConfig =
      provider === "ollama" ? local("ollama") : { provider, model: provider === "gemini" ? "gemini-2.5-flash" : "x", apiKey: "k" };
    expect(await testConnection(config)).toEqual({ ok: false, message });
  });

  it("gives up after 10 s", async () => {
    vi.useFakeTimers(FAKE_CLOCKS);
    server.route("POST /api/chat", { kind: "hang" });
    const pending = testConnection(local("local"));
    await until(() => server.requests.length === 1);
    await vi.advanceTimersByTimeAsync(10000);
    expect(await pending).toEqual({ ok: false, message: "✗ connection test timeout after 10000ms" });
  });

  it("fails an on-device reply that does not parse", async () => {
    const ipc = installFakeIpc();
    ipc.on("apple_llm_generate", () => "I can't help with that.");
    expect(await testConnection({ provider: "apple", model: "system", apiKey: "" })).toEqual({
      ok: false,
      message: "✗ Apple LLM response parse failed: I can't help with that.",
    });
  });
});

describe("planet names", () => {
  it("sends the Gemini key in a header to the fixed model", async () => {
    await useConfig({ provider: "gemini", model: "gemini-2.5-pro", apiKey: "AIza-secret" });
    server.route("POST /v1beta/models/gemini-1.5-flash:generateContent", {
      kind: "json",
      body: { candidates: [{ content: { parts: [{ text: '{"label":"🚀宇宙開発ロードマップの策定"}' }] } }] },
    });
    expect(await namePlanet(["ロケット", "月面基地"])).toBe("宇宙開発ロードマップの…");
    const req = server.requests[0];
    expect(req.headers["x-goog-api-key"]).toBe("AIza-secret");
    expect(req.url).toBe("/v1beta/models/gemini-1.5-flash:generateContent");
    expect(json(req)).toEqual({
      contents: [{ parts: [{ text: expect.stringContaining("\nロケット\n月面基地") }] }],
      generationConfig: { maxOutputTokens: 80 },
    });
  });

  it("sends Claude and local requests without a system text", async () => {
    await useConfig({ provider: "claude", model: "", apiKey: "k" });
    server.route("POST /v1/messages", { kind: "json", body: { content: [{ text: '{"label":"採用計画"}' }] } });
    expect(await namePlanet(["採用"])).toBe("採用計画");
    // A Claude record always loads with a listed model.
    expect(json(server.requests[0])).toEqual({ model: "claude-haiku-4-5", max_tokens: 80, messages: [{ role: "user", content: expect.any(String) }] });

    await useConfig(local("ollama", "llama3"));
    server.route("POST /api/chat", ollama('{"label": "予算"}'));
    expect(await namePlanet(["予算案"])).toBe("予算");
    expect(json(server.requests[1])).toEqual({
      model: "llama3",
      messages: [{ role: "user", content: expect.any(String) }],
      stream: false,
      options: { num_predict: 80 },
    });
  });

  it("falls back to the first moon label on errors, time-outs and with the switch off", async () => {
    await useConfig(local("local"));
    server.route("POST /api/chat", { kind: "text", status: 500, body: "" });
    expect(await namePlanet(["🌙月面基地の長期滞在計画の検討", "x"])).toBe("月面基地の長期滞在計画…");
    server.route("POST /api/chat", ollama("名前: 月面"));
    expect(await namePlanet(["月面"])).toBe("月面");
    expect(await namePlanet([])).toBe("トピック");

    vi.useFakeTimers(FAKE_CLOCKS);
    server.route("POST /api/chat", { kind: "hang" });
    const pending = namePlanet(["遅い返事"]);
    await until(() => server.requests.length === 3);
    await vi.advanceTimersByTimeAsync(6000);
    expect(await pending).toBe("遅い返事");
    vi.useRealTimers();

    await writeSetting("tessivo_ai_enabled", false);
    expect(await namePlanet(["オフ"])).toBe("オフ");
    expect(server.requests).toHaveLength(3);
  });
});

describe("titles and knowledge cards", () => {
  it("asks for a title with 120 tokens and skips with fewer than two labels or the switch off", async () => {
    await useConfig(local("local", "gemma4:e4b"));
    server.route("POST /api/chat", ollama('{"title":"来期の予算計画","emoji":"📊"}'));
    expect(await suggestBoardTitle(["予算", "採用"])).toEqual({ title: "来期の予算計画", emoji: "📊" });
    const body = json(server.requests[0]);
    expect((body.messages as { content: string }[]).map((m) => m.content)).toEqual([BOARD_TITLE_PROMPT, "ノード一覧:\n1. 予算\n2. 採用"]);
    expect(body.options).toMatchObject({ num_predict: 120 });
    expect(await suggestBoardTitle(["予算"])).toBeNull();
    server.route("POST /api/chat", { kind: "close" });
    expect(await suggestBoardTitle(["予算", "採用"])).toBeNull();
    await writeSetting("tessivo_ai_enabled", false);
    expect(await suggestBoardTitle(["予算", "採用"])).toBeNull();
    expect(server.requests).toHaveLength(2);
  });

  it("asks for facts with 240 tokens and a card with 320, giving nothing on failure", async () => {
    await useConfig(local("local", "gemma4:e4b"));
    server.sequence("POST /api/chat", [
      ollama('[{"label":"1958年完成","emoji":"📅"}]'),
      ollama('{"definition":"東京の電波塔。","facts":[{"label":"高さ333m"}]}'),
      { kind: "text", status: 500, body: "" },
    ]);
    expect(await extractKnowledgeFacts("東京タワーは…", "東京タワー")).toEqual([{ label: "📅 1958年完成" }]);
    expect(await askModelKnowledge("東京タワー")).toEqual({ definition: "東京の電波塔。", facts: [{ label: "高さ333m" }] });
    expect(await extractKnowledgeFacts("x", "y")).toEqual([]);
    expect(await askModelKnowledge("y")).toBeNull();
    expect(server.requests.map((r) => (json(r).options as { num_predict: number }).num_predict)).toEqual([240, 320, 240, 320]);
  });
});
