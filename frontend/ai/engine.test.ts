// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeIpc } from "../platform/testing";
import { readSetting, writeSetting } from "../settings/settingsStore";
import { BUILTIN_CATALOG, defaultCatalogModel, fetchModelCatalog, isValidCatalog } from "./catalog";
import { ensureEngineRunning, getEngineStatus, isModelInstalled, isOllamaRunning, listLocalModels, pullModel, type PullProgress } from "./engine";
import { setServiceHostsForTesting } from "./hosts";
import { recheckEngine, reportEngine, useEngineState } from "./engineState";
import { warmUpLocalModel } from "./warmUp";
import { installFakeSettings } from "./testing/fakeSettings";
import { deadAddress, startFakeServer, type FakeServer } from "./testing/fakeServer";
import { FAKE_CLOCKS, settle, until } from "./testing/waitFor";

let server: FakeServer;
beforeEach(async () => {
  await installFakeSettings();
  server = await startFakeServer({ ollamaOriginCheck: true });
  setServiceHostsForTesting({ local: server.url, product: server.url });
});
afterEach(async () => {
  vi.useRealTimers();
  setServiceHostsForTesting(null);
  await server.close();
});

const tags = { kind: "json" as const, body: { models: [{ name: "gemma4:latest", size: 9608350718, modified_at: "2026-04-20T10:00:00Z" }, { name: "qwen2.5:7b" }] } };

describe("engine status", () => {
  it("is running only for a 2xx answer in time", async () => {
    server.route("GET /api/tags", tags);
    expect(await isOllamaRunning()).toBe(true);
    server.route("GET /api/tags", { kind: "text", status: 500, body: "" });
    expect(await isOllamaRunning()).toBe(false);
    setServiceHostsForTesting({ local: await deadAddress() });
    expect(await isOllamaRunning()).toBe(false);
  });

  it("gives up the probe after 1.5 s", async () => {
    vi.useFakeTimers(FAKE_CLOCKS);
    server.route("GET /api/tags", { kind: "hang" });
    const probe = isOllamaRunning();
    await until(() => server.requests.length === 1);
    await vi.advanceTimersByTimeAsync(1500);
    expect(await probe).toBe(false);
  });

  it("asks both questions and reads a failed install check as not installed", async () => {
    const ipc = installFakeIpc();
    server.route("GET /api/tags", tags);
    ipc.on("is_engine_installed", () => true);
    expect(await getEngineStatus()).toEqual({ running: true, installed: true });
    ipc.handlers.delete("is_engine_installed");
    expect(await getEngineStatus()).toEqual({ running: true, installed: false });
  });

  it("starts an installed engine that is stopped and probes again 2 s later", async () => {
    vi.useFakeTimers(FAKE_CLOCKS);
    const ipc = installFakeIpc();
    ipc.on("is_engine_installed", () => true);
    server.route("GET /api/tags", { kind: "close" });
    ipc.on("start_engine_app", () => {
      server.route("GET /api/tags", tags);
      return null;
    });
    const box: { ready?: boolean } = {};
    void ensureEngineRunning().then((r) => (box.ready = r));
    await until(() => ipc.calls.some((c) => c.name === "start_engine_app"));
    await vi.advanceTimersByTimeAsync(1999);
    await settle();
    expect(server.requests).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    await until(() => box.ready !== undefined);
    expect(box.ready).toBe(true);
    expect(server.requests).toHaveLength(2);
  });

  it("starts nothing when the engine is not installed, and ignores a failed start", async () => {
    const ipc = installFakeIpc();
    server.route("GET /api/tags", { kind: "close" });
    ipc.on("is_engine_installed", () => false);
    expect(await ensureEngineRunning()).toBe(false);
    expect(ipc.calls.map((c) => c.name)).toEqual(["is_engine_installed"]);
  });
});

describe("local models", () => {
  it("lists names, sizes and times, and throws the connection text on a failed status", async () => {
    server.route("GET /api/tags", tags);
    expect(await listLocalModels()).toEqual([
      { name: "gemma4:latest", sizeBytes: 9608350718, modifiedAt: "2026-04-20T10:00:00Z" },
      { name: "qwen2.5:7b", sizeBytes: 0, modifiedAt: undefined },
    ]);
    server.route("GET /api/tags", { kind: "json", body: {} });
    expect(await listLocalModels()).toEqual([]);
    server.route("GET /api/tags", { kind: "text", status: 500, body: "" });
    await expect(listLocalModels()).rejects.toThrow("AI エンジンに接続できません (500)");
  });

  it("matches installed models by their exact name", async () => {
    server.route("GET /api/tags", tags);
    expect(await isModelInstalled("qwen2.5:7b")).toBe(true);
    expect(await isModelInstalled("gemma4")).toBe(false);
    server.route("GET /api/tags", { kind: "close" });
    expect(await isModelInstalled("qwen2.5:7b")).toBe(false);
  });
});

describe("pulling a model", () => {
  const line = (o: object) => JSON.stringify(o) + "\n";

  it("reports download progress at most every 100 ms and status steps at once", async () => {
    const chunks = [line({ status: "pulling manifest" })];
    for (let i = 1; i <= 40; i++) chunks.push(line({ status: "pulling 6a0746a1ec1a", digest: "sha256:6a07", total: 4000, completed: i * 100 }));
    chunks.push(line({ status: "verifying sha256 digest" }), line({ status: "success" }));
    server.route("POST /api/pull", { kind: "stream", chunks, intervalMs: 10 });
    const reports: PullProgress[] = [];
    // The download's clock, not the machine's: every look at it is 10 ms later, however the lines come.
    let now = 1_000_000;
    const clock = vi.spyOn(Date, "now").mockImplementation(() => (now += 10));
    await pullModel("gemma4:e4b", (p) => reports.push(p)).finally(() => clock.mockRestore());
    expect(server.requests[0].body).toBe('{"name":"gemma4:e4b","stream":true}');
    expect(reports[0]).toEqual({ status: "pulling manifest", completed: 0, total: 0, percent: 0 });
    const downloads = reports.filter((r) => r.total > 0);
    expect(downloads[0]).toEqual({ status: "pulling 6a0746a1ec1a", completed: 100, total: 4000, percent: 0.025 });
    // 40 lines over about 400 ms: one report per 100 ms, never one per line.
    expect(downloads.length).toBeGreaterThanOrEqual(2);
    expect(downloads.length).toBeLessThanOrEqual(8);
    expect(reports.slice(-2).map((r) => r.status)).toEqual(["verifying sha256 digest", "success"]);
  });

  it("joins lines split across chunks and skips lines that do not parse", async () => {
    server.route("POST /api/pull", {
      kind: "stream",
      chunks: ['{"status":"pulling ', 'manifest"}\n\nnot json\n{"status":"writing manifest"}\n{"status":"succ', 'ess"}\n'],
    });
    const statuses: string[] = [];
    await pullModel("m", (p) => statuses.push(p.status));
    expect(statuses).toEqual(["pulling manifest", "writing manifest", "success"]);
  });

  it.each([
    ["an error line", [line({ status: "pulling manifest" }), line({ error: "pull model manifest: file does not exist" })]],
    ["a last error line without a line feed", [line({ status: "pulling manifest" }), '{"error":"pull model manifest: file does not exist"}']],
  ])("stops at %s", async (_name, chunks) => {
    server.route("POST /api/pull", { kind: "stream", chunks });
    await expect(pullModel("nope", () => undefined)).rejects.toThrow("pull model manifest: file does not exist");
  });

  it("throws the status and body of a failed response", async () => {
    server.route("POST /api/pull", { kind: "text", status: 500, body: "disk full" });
    await expect(pullModel("m", () => undefined)).rejects.toThrow("モデル取得に失敗しました (500): disk full");
  });

  it("stops when aborted", async () => {
    server.route("POST /api/pull", { kind: "stream", chunks: Array(50).fill(line({ status: "pulling", total: 10, completed: 1 })), intervalMs: 20 });
    const controller = new AbortController();
    const pending = pullModel("m", () => undefined, controller.signal);
    await until(() => server.requests.length === 1);
    controller.abort();
    await expect(pending).rejects.toThrow();
  });
});

describe("the model catalog", () => {
  const catalog = {
    version: 2,
    updatedAt: "2026-05-01",
    defaultModelId: "qwen3:8b",
    models: [
      { id: "gemma4:e4b", name: "Gemma 4 E4B", publisher: "Google", description: "", sizeBytes: 4.3e9, recommended: true, minRamGb: 8, tags: [] },
      { id: "qwen3:8b", name: "Qwen3 8B", publisher: "Alibaba", description: "", sizeBytes: 5.2e9, recommended: false, minRamGb: 16, tags: [] },
    ],
  };

  it.each([
    [catalog, true],
    [{ version: 1, defaultModelId: "x", models: [] }, true],
    [{ version: 1, models: [] }, false],
    [{ version: "1", defaultModelId: "x", models: [] }, false],
    [{ version: 1, defaultModelId: "x", models: [{ name: "no id" }] }, false],
    [[], false],
    [null, false],
  ])("isValidCatalog(%j) is %s", (value, valid) => {
    expect(isValidCatalog(value)).toBe(valid);
  });

  it("caches a valid catalog and falls back to the cache, then to the built-in one", async () => {
    server.route("GET /catalog/v1/models.json", { kind: "json", body: catalog });
    expect(await fetchModelCatalog()).toEqual(catalog);
    expect(readSetting("tessivo_model_catalog_cache")).toEqual(catalog);
    expect(defaultCatalogModel(catalog)?.id).toBe("qwen3:8b");

    server.route("GET /catalog/v1/models.json", { kind: "json", body: { version: 3, models: [] } });
    expect(await fetchModelCatalog()).toEqual(catalog);
    expect(readSetting("tessivo_model_catalog_cache")).toEqual(catalog);

    await writeSetting("tessivo_model_catalog_cache", { broken: true });
    server.route("GET /catalog/v1/models.json", { kind: "text", status: 503, body: "" });
    expect(await fetchModelCatalog()).toEqual(BUILTIN_CATALOG);
  });

  it("gives up after 3 s", async () => {
    vi.useFakeTimers(FAKE_CLOCKS);
    server.route("GET /catalog/v1/models.json", { kind: "hang" });
    const pending = fetchModelCatalog();
    await until(() => server.requests.length === 1);
    await vi.advanceTimersByTimeAsync(3000);
    expect(await pending).toEqual(BUILTIN_CATALOG);
    expect(defaultCatalogModel(BUILTIN_CATALOG)?.name).toBe("Gemma 4 E4B");
  });
});

describe("warm-up", () => {
  it("sends one token to the configured base; any answer reaches it, a 404 says the model is missing", async () => {
    await writeSetting("tessivo_ai_config", { provider: "ollama", model: "gemma4:e4b", apiKey: "", baseUrl: server.url + "/" }, { sensitive: true });
    server.route("POST /api/chat", { kind: "json", status: 404, body: { error: 'model "gemma4:e4b" not found, try pulling it first' } });
    expect(await warmUpLocalModel()).toBe("model-missing");
    expect(server.requests[0].body).toBe(
      JSON.stringify({ model: "gemma4:e4b", messages: [{ role: "user", content: "hi" }], stream: false, options: { num_predict: 1 } }),
    );
    server.route("POST /api/chat", { kind: "json", status: 500, body: {} });
    expect(await warmUpLocalModel()).toBe("reached");
  });

  it("is unreachable when nothing listens", async () => {
    await writeSetting("tessivo_ai_config", { provider: "local", model: "gemma4:e4b", apiKey: "", baseUrl: await deadAddress() }, { sensitive: true });
    expect(await warmUpLocalModel()).toBe("unreachable");
  });

  it("is skipped for other providers and with the switch off", async () => {
    await writeSetting("tessivo_ai_config", { provider: "claude", model: "claude-haiku-4-5", apiKey: "k" }, { sensitive: true });
    expect(await warmUpLocalModel()).toBe("skipped");
    await writeSetting("tessivo_ai_config", { provider: "local", model: "gemma4:e4b", apiKey: "", baseUrl: server.url }, { sensitive: true });
    await writeSetting("tessivo_ai_enabled", false);
    expect(await warmUpLocalModel()).toBe("skipped");
    expect(server.requests).toHaveLength(0);
  });
});

describe("the shared engine state", () => {
  const local = (model: string, baseUrl: string) => writeSetting("tessivo_ai_config", { provider: "local", model, apiKey: "", baseUrl }, { sensitive: true });

  it("follows the configured engine's model list: answering, holding the model or not, gone, or no local engine at all", async () => {
    const state = () => useEngineState.getState();
    await local("gemma4", server.url);
    server.route("GET /api/tags", tags);
    await recheckEngine();
    // "gemma4" is the listed "gemma4:latest".
    expect(state()).toEqual({ reached: true, modelMissing: false });
    await local("llama3", server.url);
    await recheckEngine();
    expect(state()).toEqual({ reached: true, modelMissing: true });
    server.route("GET /api/tags", { kind: "text", status: 500, body: "" });
    await recheckEngine();
    expect(state()).toEqual({ reached: true, modelMissing: false });
    await local("llama3", await deadAddress());
    await recheckEngine();
    expect(state()).toEqual({ reached: false, modelMissing: false });
    await writeSetting("tessivo_ai_config", { provider: "claude", model: "claude-haiku-4-5", apiKey: "k" }, { sensitive: true });
    await recheckEngine();
    expect(state()).toEqual({ reached: null, modelMissing: false });
  });

  it("keeps a later report over a check still on its way", async () => {
    await local("gemma4", server.url);
    server.route("GET /api/tags", tags);
    const check = recheckEngine();
    reportEngine(false);
    await check;
    expect(useEngineState.getState().reached).toBe(false);
  });
});
