import { describe, expect, it, vi } from "vitest";
import { checkReadiness, chooseProvider, keyBook, loadAiEdit, maskedKey, startOnce, typeBaseUrl } from "./aiTabState";

const DEFAULT = "http://127.0.0.1:11434";

describe("AI tab edit rules", () => {
  it.each([
    [{ provider: "claude", model: "claude-opus-4-6", apiKey: "k" }, false, { provider: "local", model: "gemma4:e4b", baseUrl: DEFAULT }],
    [{ provider: "apple", model: "system", apiKey: "" }, false, { provider: "apple", model: "system" }],
    [{ provider: "claude", model: "unknown", apiKey: "k" }, true, { provider: "claude", model: "claude-haiku-4-5" }],
    [{ provider: "local", model: "", apiKey: "" }, false, { provider: "local", model: "", baseUrl: DEFAULT }],
    [{ provider: "ollama", model: "llama3", apiKey: "", baseUrl: "http://gpu:11434" }, false, { provider: "ollama", baseUrl: "http://gpu:11434" }],
  ] as const)("loads %j (dev=%s) as %j", (stored, dev, want) => {
    expect(loadAiEdit({ ...stored }, dev)).toMatchObject(want);
  });

  it("gives each service its own key: the one typed for it, the stored one, or none", () => {
    const keys = keyBook({ provider: "openai", model: "gpt-4o-mini", apiKey: "sk-stored" });
    const openai = { provider: "openai", model: "gpt-4o-mini", apiKey: "sk-typed" } as const;
    keys.remember(openai);
    const gemini = chooseProvider(openai, "gemini", keys.keyOf);
    expect(gemini.apiKey).toBe("");
    expect(chooseProvider(gemini, "openai", keys.keyOf).apiKey).toBe("sk-typed");
    expect(keyBook({ provider: "openai", model: "gpt-4o-mini", apiKey: "sk-stored" }).keyOf("openai")).toBe("sk-stored");
    // A local engine takes no key, so none travels with it.
    expect(chooseProvider(openai, "local", keys.keyOf).apiKey).toBe("");
    expect(chooseProvider(openai, "openai").apiKey).toBe("sk-typed");
  });

  it("choosing a provider sets its model; local ones reset the address", () => {
    const remote = typeBaseUrl({ provider: "local", model: "gemma4:e4b", apiKey: "" }, "http://gpu:11434");
    expect(remote).toMatchObject({ provider: "ollama", model: "qwen2.5:7b", baseUrl: "http://gpu:11434" });
    expect(chooseProvider(remote, "local")).toMatchObject({ provider: "local", model: "gemma4:e4b", baseUrl: DEFAULT });
    expect(chooseProvider(remote, "openrouter").model).toBe("google/gemma-4-26b-a4b-it:free");
    expect(chooseProvider(remote, "apple").model).toBe("system");
  });

  it.each([
    ["sk-ant-12345", "sk-ant···2345"],
    ["12345678", null],
  ])("masks %s as %s", (key, want) => expect(maskedKey(key)).toBe(want));
});

describe("checkReadiness", () => {
  it.each([
    [{ running: true, installed: true }, false, { ready: true, installed: true }, 0],
    [{ running: false, installed: true }, true, { ready: true, installed: true }, 1],
    [{ running: false, installed: true }, false, { ready: false, installed: true }, 1],
    [{ running: false, installed: false }, true, { ready: false, installed: false }, 0],
  ])("%j, start works=%s -> %j", async (status, starts, want, starts_called) => {
    const ensureEngineRunning = vi.fn(async () => starts);
    expect(await checkReadiness({ getEngineStatus: async () => status, ensureEngineRunning })).toEqual(want);
    expect(ensureEngineRunning).toHaveBeenCalledTimes(starts_called);
  });
});

describe("startOnce", () => {
  it("starts the engine on the first call only; later calls report not running", async () => {
    const ensure = vi.fn(async () => false);
    const start = startOnce(ensure);
    expect(await start()).toBe(false);
    expect(await start()).toBe(false);
    expect(await start()).toBe(false);
    expect(ensure).toHaveBeenCalledTimes(1);
  });
});
