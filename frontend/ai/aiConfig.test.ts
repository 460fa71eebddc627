import { beforeEach, describe, expect, it } from "vitest";
import { readSetting, resetSettingsForTesting, initSettings } from "../settings/settingsStore";
import {
  DEFAULT_AI_CONFIG,
  baseOrDefault,
  isAiEnabled,
  isGemma4Model,
  loadAiConfig,
  providerBaseUrl,
  saveAiConfig,
  setAiEnabled,
} from "./aiConfig";
import { setServiceHostsForTesting } from "./hosts";
import { installFakeSettings } from "./testing/fakeSettings";

describe("loading the configuration", () => {
  it("is the local default with nothing stored", async () => {
    await installFakeSettings();
    expect(loadAiConfig()).toEqual({ provider: "local", model: "gemma4:e4b", apiKey: "", baseUrl: "http://127.0.0.1:11434" });
  });

  it("replaces a model outside a listed provider's models and keeps free local names", async () => {
    await installFakeSettings({
      tessivo_ai_config: { provider: "claude", model: "claude-2", apiKey: "" },
    }, { "tessivo_ai_config.apiKey": "sk-ant-secret" });
    expect(loadAiConfig()).toEqual({ provider: "claude", model: "claude-haiku-4-5", apiKey: "sk-ant-secret" });
    // The stored record is not rewritten.
    expect((readSetting("tessivo_ai_config") as { model: string }).model).toBe("claude-2");

    await installFakeSettings({ tessivo_ai_config: { provider: "local", model: "my-own:3b", apiKey: "" } });
    expect(loadAiConfig().model).toBe("my-own:3b");
  });

  it("reads a legacy Claude key when no record exists", async () => {
    await installFakeSettings({ anthropic_api_key: "" }, { anthropic_api_key: "sk-ant-legacy" });
    expect(loadAiConfig()).toEqual({ provider: "claude", model: "claude-haiku-4-5", apiKey: "sk-ant-legacy" });
  });

  it("reads a record of an unknown provider as the default", async () => {
    await installFakeSettings({ tessivo_ai_config: { provider: "mistral", model: "x", apiKey: "" } });
    expect(loadAiConfig()).toEqual(DEFAULT_AI_CONFIG);
  });
});

describe("saving the configuration", () => {
  beforeEach(() => localStorage.clear());

  it("keeps the key out of the file and local storage and removes the legacy copies", async () => {
    localStorage.setItem("tessivo_ai_config", JSON.stringify({ provider: "claude" }));
    const fake = await installFakeSettings({ anthropic_api_key: "" }, { anthropic_api_key: "sk-ant-legacy" });
    localStorage.setItem("anthropic_api_key", '"sk-ant-legacy"');
    await saveAiConfig({ provider: "openai", model: "gpt-4o", apiKey: "  sk-openai-1234  " });

    expect(fake.file.get("tessivo_ai_config")).toEqual({ provider: "openai", model: "gpt-4o", apiKey: "" });
    expect(fake.file.has("anthropic_api_key")).toBe(false);
    expect(fake.secrets.get("tessivo_ai_config.apiKey")).toBe("sk-openai-1234");
    expect(fake.secrets.has("anthropic_api_key")).toBe(false);
    expect(localStorage.getItem("tessivo_ai_config")).toBeNull();
    expect(localStorage.getItem("anthropic_api_key")).toBeNull();
    expect(JSON.stringify([...fake.file])).not.toContain("sk-openai");
    expect(Object.values({ ...localStorage }).join()).not.toContain("sk-openai");

    // A new page reads the key back from the credential storage.
    resetSettingsForTesting();
    await initSettings();
    expect(loadAiConfig()).toEqual({ provider: "openai", model: "gpt-4o", apiKey: "sk-openai-1234" });
  });

  it("writes a base address only for local providers and only as http(s)", async () => {
    const fake = await installFakeSettings();
    await saveAiConfig({ provider: "ollama", model: "llama3", apiKey: "", baseUrl: "http://10.0.0.2:11434/" });
    expect(fake.file.get("tessivo_ai_config")).toEqual({ provider: "ollama", model: "llama3", apiKey: "", baseUrl: "http://10.0.0.2:11434/" });
    await saveAiConfig({ provider: "ollama", model: "llama3", apiKey: "", baseUrl: "file:///etc/passwd" });
    expect(fake.file.get("tessivo_ai_config")).toEqual({ provider: "ollama", model: "llama3", apiKey: "" });
    await saveAiConfig({ provider: "openai", model: "gpt-4o", apiKey: "k", baseUrl: "http://x" });
    expect(fake.file.get("tessivo_ai_config")).not.toHaveProperty("baseUrl");
  });
});

describe("the AI switch", () => {
  it("is on when absent or true and off only for a stored false, also after a restart", async () => {
    await installFakeSettings();
    expect(isAiEnabled()).toBe(true);
    await setAiEnabled(true);
    expect(isAiEnabled()).toBe(true);
    await setAiEnabled(false);
    expect(isAiEnabled()).toBe(false);
    expect(readSetting("tessivo_ai_enabled")).toBe(false);
    resetSettingsForTesting();
    await initSettings();
    expect(isAiEnabled()).toBe(false);
  });
});

describe("base addresses", () => {
  it.each([
    [undefined, "http://d"],
    ["", "http://d"],
    ["http://h:1/", "http://h:1"],
    ["http://h:1//", "http://h:1/"],
    ["https://h/v1", "https://h/v1"],
    ["ftp://h", "http://d"],
    ["javascript:alert(1)", "http://d"],
    ["not a url", "http://d"],
  ])("%s gives %s", (base, expected) => {
    expect(baseOrDefault(base, "http://d")).toBe(expected);
  });

  it("uses each provider's own default and fixed service hosts", () => {
    setServiceHostsForTesting({ openai: "https://o", openrouter: "https://r/api", anthropic: "https://a", local: "http://l" });
    try {
      expect(providerBaseUrl({ provider: "openai", model: "", apiKey: "" })).toBe("https://o");
      expect(providerBaseUrl({ provider: "openrouter", model: "", apiKey: "" })).toBe("https://r/api");
      expect(providerBaseUrl({ provider: "claude", model: "", apiKey: "", baseUrl: "http://elsewhere" })).toBe("https://a");
      expect(providerBaseUrl({ provider: "local", model: "", apiKey: "" })).toBe("http://l");
    } finally {
      setServiceHostsForTesting(null);
    }
  });
});

describe("Gemma-4 models", () => {
  it.each([
    ["gemma4:e4b", true],
    ["Gemma-4-12b", true],
    ["gemma_4", true],
    ["library/GEMMA4", true],
    ["gemma3", false],
    ["gemma-3-4b", false],
    ["qwen2.5:7b", false],
  ])("%s → %s", (model, expected) => {
    expect(isGemma4Model(model)).toBe(expected);
  });
});
