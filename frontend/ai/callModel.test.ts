// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeIpc } from "../platform/testing";
import type { AiConfig } from "./aiConfig";
import { appleAvailability, appleGenerate } from "./appleLlm";
import { callModel, callTextModel } from "./callModel";
import { setServiceHostsForTesting } from "./hosts";
import { ensureLocalStorage } from "./testing/fakeSettings";
import { startFakeServer, type FakeServer } from "./testing/fakeServer";

ensureLocalStorage();

let server: FakeServer;
beforeEach(async () => {
  server = await startFakeServer({ ollamaOriginCheck: true });
  setServiceHostsForTesting({
    anthropic: server.url,
    openai: server.url,
    gemini: server.url,
    openrouter: server.url + "/api",
    local: server.url,
    product: "https://site.example",
  });
});
afterEach(async () => {
  setServiceHostsForTesting(null);
  await server.close();
});

const cfg = (provider: AiConfig["provider"], model: string, extra: Partial<AiConfig> = {}): AiConfig => ({
  provider,
  model,
  apiKey: "KEY-123456",
  ...extra,
});
const chat = [
  { role: "system", content: "SYS" },
  { role: "user", content: "USER" },
];

describe("plain-text calls switch no JSON mode on", () => {
  it.each([
    ["openai", () => cfg("openai", "gpt-4o-mini"), "POST /v1/chat/completions", { choices: [{ message: { content: "R" } }] }],
    ["gemini", () => cfg("gemini", "gemini-2.5-flash"), "POST /v1beta/models/gemini-2.5-flash:generateContent", { candidates: [{ content: { parts: [{ text: "R" }] } }] }],
    ["ollama, other model", () => cfg("ollama", "gemma3", { baseUrl: server.url }), "POST /api/chat", { message: { content: "R" } }],
    ["local Gemma-4", () => cfg("local", "gemma4:e4b", { baseUrl: server.url }), "POST /api/chat", { message: { content: "R" } }],
  ] as const)("%s", async (_name, config, route, reply) => {
    server.route(route, { kind: "json", body: reply });
    expect(await callTextModel(config(), "SYS", "USER", 80)).toBe("R");
    const body = server.requests[0].body;
    expect(body).not.toMatch(/"format"|response_format|responseMimeType|application\/json/);
    expect(body).toMatch(/80/);
  });
});

describe("callModel request shapes", () => {
  const cases: [string, () => AiConfig, string, Record<string, string>, unknown, unknown][] = [
    [
      "claude",
      () => cfg("claude", "claude-haiku-4-5"),
      "POST /v1/messages",
      { "x-api-key": "KEY-123456", "anthropic-version": "2023-06-01" },
      { model: "claude-haiku-4-5", max_tokens: 120, system: "SYS", messages: [{ role: "user", content: "USER" }] },
      { content: [{ type: "text", text: "REPLY" }] },
    ],
    [
      "openai",
      () => cfg("openai", "gpt-4o-mini"),
      "POST /v1/chat/completions",
      { authorization: "Bearer KEY-123456" },
      { model: "gpt-4o-mini", messages: chat, max_tokens: 120, response_format: { type: "json_object" } },
      { choices: [{ message: { content: "REPLY" } }] },
    ],
    [
      "gemini",
      () => cfg("gemini", "gemini-2.5-flash"),
      "POST /v1beta/models/gemini-2.5-flash:generateContent",
      { "x-goog-api-key": "KEY-123456" },
      {
        system_instruction: { parts: [{ text: "SYS" }] },
        contents: [{ parts: [{ text: "USER" }] }],
        generationConfig: { responseMimeType: "application/json", maxOutputTokens: 120 },
      },
      { candidates: [{ content: { parts: [{ text: "REPLY" }] } }] },
    ],
    [
      "openrouter",
      () => cfg("openrouter", "openai/gpt-oss-120b:free"),
      "POST /api/v1/chat/completions",
      { authorization: "Bearer KEY-123456", "http-referer": "https://site.example", "x-title": "Tessivo" },
      { model: "openai/gpt-oss-120b:free", messages: chat, max_tokens: 120 },
      { choices: [{ message: { content: "REPLY" } }] },
    ],
    [
      "local Gemma-4",
      () => cfg("local", "gemma4:e4b", { baseUrl: server.url }),
      "POST /api/chat",
      {},
      {
        model: "gemma4:e4b",
        messages: chat,
        stream: false,
        think: false,
        options: { temperature: 0.2, top_p: 0.95, top_k: 64, num_predict: 120 },
      },
      { message: { role: "assistant", content: "REPLY" }, done: true },
    ],
    [
      "ollama, other model, base with a trailing slash",
      () => cfg("ollama", "gemma3", { baseUrl: server.url + "/" }),
      "POST /api/chat",
      {},
      { model: "gemma3", messages: chat, stream: false, format: "json", options: { temperature: 0.1, num_predict: 120 } },
      { message: { role: "assistant", content: "REPLY" }, done: true },
    ],
    [
      "local without a model",
      () => cfg("local", "", { baseUrl: server.url }),
      "POST /api/chat",
      {},
      { model: "gemma4:e4b", messages: chat, stream: false, think: false, options: { temperature: 0.2, top_p: 0.95, top_k: 64, num_predict: 120 } },
      { message: { content: "REPLY" } },
    ],
  ];

  it.each(cases)("%s", async (_name, config, route, headers, body, reply) => {
    server.route(route, { kind: "json", body: reply });
    expect(await callModel(config(), "SYS", "USER", 120)).toBe("REPLY");
    const [req] = server.requests;
    expect(`${req.method} ${req.path}`).toBe(route);
    expect(req.headers["content-type"]).toBe("application/json");
    for (const [k, v] of Object.entries(headers)) expect(req.headers[k]).toBe(v);
    // Field order matters to no service, but the text shows exactly what was sent.
    expect(req.body).toBe(JSON.stringify(body));
    expect(req.url).not.toContain("KEY-123456");
  });

  it.each([
    ["claude", "POST /v1/messages", "Claude 500"],
    ["openai", "POST /v1/chat/completions", "OpenAI 500"],
    ["gemini", "POST /v1beta/models/m:generateContent", "Gemini 500"],
    ["openrouter", "POST /api/v1/chat/completions", "OpenRouter 500"],
    ["local", "POST /api/chat", "AI エンジン 500"],
    ["ollama", "POST /api/chat", "AI エンジン 500"],
  ] as const)("a failed %s call throws its status without the body", async (provider, route, message) => {
    server.route(route, { kind: "text", status: 500, body: "internal detail KEY-123456" });
    const model = provider === "gemini" ? "m" : "x";
    const base = provider === "local" || provider === "ollama" ? { baseUrl: server.url } : {};
    await expect(callModel(cfg(provider, model, base), "S", "U", 10)).rejects.toThrow(new Error(message));
  });

  it("returns '' for replies without text, including a thinking-only Ollama reply", async () => {
    server.sequence("POST /api/chat", [
      { kind: "json", body: { message: { content: "", thinking: '{"nodes":[]}' } } },
      { kind: "json", body: { error: "model not found" } },
    ]);
    const local = cfg("local", "qwen3", { baseUrl: server.url });
    expect(await callModel(local, "S", "U", 10)).toBe("");
    expect(await callModel(local, "S", "U", 10)).toBe("");
    server.route("POST /v1/messages", { kind: "json", body: { content: [{ type: "tool_use", text: "x" }] } });
    expect(await callModel(cfg("claude", "claude-haiku-4-5"), "S", "U", 10)).toBe("");
  });

  it("surfaces a closed connection as a network error", async () => {
    server.route("POST /api/chat", { kind: "close" });
    await expect(callModel(cfg("local", "x", { baseUrl: server.url }), "S", "U", 10)).rejects.toThrow();
  });

  it("answers requests from the page's origin and refuses foreign origins like a stock Ollama", async () => {
    server.route("GET /api/tags", { kind: "json", body: { models: [] } });
    const ok = await fetch(server.url + "/api/tags", { headers: { Origin: "app://localhost" } });
    expect(ok.status).toBe(200);
    expect(ok.headers.get("access-control-allow-origin")).toBe("app://localhost");
    const refused = await fetch(server.url + "/api/tags", { headers: { Origin: "tessivo://localhost" } });
    expect(refused.status).toBe(403);
  });
});

describe("the on-device model", () => {
  it("sends the two texts to the native command and rejects with its error text", async () => {
    const ipc = installFakeIpc();
    ipc.on("apple_llm_generate", ({ system, prompt }) => `${system}|${prompt}`);
    expect(await callModel(cfg("apple", "system"), "SYS", "USER", 80)).toBe("SYS|USER");
    expect(ipc.calls).toEqual([{ name: "apple_llm_generate", args: { system: "SYS", prompt: "USER" } }]);
    ipc.on("apple_llm_generate", () => {
      throw "tessivo-llm helper not found";
    });
    await expect(appleGenerate("s", "p")).rejects.toThrow("tessivo-llm helper not found");
  });

  it("rejects with 'aborted' on an abort and drops the late reply", async () => {
    const ipc = installFakeIpc();
    let answer: (v: string) => void = () => undefined;
    ipc.on("apple_llm_generate", () => new Promise<string>((r) => (answer = r)));
    const before = new AbortController();
    before.abort();
    await expect(appleGenerate("s", "p", before.signal)).rejects.toMatchObject({ name: "AbortError", message: "aborted" });
    const controller = new AbortController();
    const pending = appleGenerate("s", "p", controller.signal);
    controller.abort();
    answer("late");
    await expect(pending).rejects.toMatchObject({ message: "aborted" });
  });

  it("reads availability and turns a failed command into a reason", async () => {
    const ipc = installFakeIpc();
    ipc.on("apple_llm_availability", () => ({ available: false, reason: "modelNotReady" }));
    expect(await appleAvailability()).toEqual({ available: false, reason: "modelNotReady" });
    ipc.on("apple_llm_availability", () => {
      throw "apple-llm timeout";
    });
    expect(await appleAvailability()).toEqual({ available: false, reason: "apple-llm timeout" });
  });
});
