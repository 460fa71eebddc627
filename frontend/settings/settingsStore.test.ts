import { beforeEach, describe, expect, it } from "vitest";
import { installFakeShell, type FakeShell } from "../test/fakeShell";
import { initSettings, readSetting, removeSetting, resetSettingsForTesting, SecretStoreError, secretName, writeSetting } from "./settingsStore";

let shell: FakeShell;
const file = () => `${shell.appData}/tessivo.json`;
const fileText = () => (shell.fs.exists(file()) ? shell.readText(file()) : "");
const localText = () => JSON.stringify({ ...localStorage });

/** A new page: memory and handle gone, files, secrets and local storage kept. */
function restart() {
  resetSettingsForTesting();
}

beforeEach(() => {
  resetSettingsForTesting();
  shell = installFakeShell();
});

describe("settings", () => {
  it("answers a written false at once and after a restart", async () => {
    await initSettings();
    const pending = writeSetting("tessivo_ai_enabled", false);
    expect(readSetting("tessivo_ai_enabled")).toBe(false);
    await pending;
    restart();
    localStorage.clear();
    expect(await initSettings()).toEqual({ fallback: false });
    expect(readSetting("tessivo_ai_enabled")).toBe(false);
  });

  it("mirrors plain values in local storage as JSON, but not sensitive ones", async () => {
    await initSettings();
    await writeSetting("tessivo_stt_config", { engine: "whisper-local", model: "small" });
    await writeSetting("tessivo_ai_user_context", "secret context", { sensitive: true });
    expect(JSON.parse(localStorage.getItem("tessivo_stt_config")!)).toEqual({ engine: "whisper-local", model: "small" });
    expect(localStorage.getItem("tessivo_ai_user_context")).toBeNull();
    expect(JSON.parse(fileText()).tessivo_ai_user_context).toBe("secret context");
  });

  it("reads from the mirror before start-up and when the file cannot be loaded", async () => {
    localStorage.setItem("tessivo_honne_style", JSON.stringify("mixed"));
    localStorage.setItem("tessivo_ai_config", JSON.stringify({ provider: "claude", apiKey: "sk-old" }));
    localStorage.setItem("tessivo_home_view", "grid");
    expect(readSetting("tessivo_honne_style")).toBe("mixed");
    shell.writeText(file(), "{ broken");
    expect(await initSettings()).toEqual({ fallback: true });
    expect(readSetting("tessivo_honne_style")).toBe("mixed");
    expect(readSetting("tessivo_home_view")).toBeNull();
    expect(readSetting("tessivo_ai_config")).toBeNull();
    await writeSetting("tessivo_honne_solo", true);
    expect(readSetting("tessivo_honne_solo")).toBe(true);
  });

  it("keeps an API key out of the file and local storage, and back after a restart", async () => {
    await initSettings();
    const config = { provider: "claude", model: "claude-x", apiKey: "sk-ant-SECRET-123", baseUrl: "" };
    await writeSetting("tessivo_ai_config", config, { sensitive: true });
    await writeSetting("anthropic_api_key", "sk-ant-OLD-456");
    expect(readSetting("tessivo_ai_config")).toEqual(config);
    for (const text of [fileText(), localText()]) {
      expect(text).not.toContain("SECRET");
      expect(text).not.toContain("OLD-456");
    }
    expect(JSON.parse(fileText()).tessivo_ai_config).toEqual({ ...config, apiKey: "" });
    expect(shell.secrets.get(secretName("tessivo_ai_config"))).toBe("sk-ant-SECRET-123");

    restart();
    await initSettings();
    expect(readSetting("tessivo_ai_config")).toEqual(config);
    expect(readSetting("anthropic_api_key")).toBe("sk-ant-OLD-456");

    await removeSetting("anthropic_api_key");
    expect(shell.secrets.has("anthropic_api_key")).toBe(false);
    expect(JSON.parse(fileText())).not.toHaveProperty("anthropic_api_key");
  });

  it("moves keys left in the file or local storage by earlier versions into the credential storage", async () => {
    shell.writeText(file(), JSON.stringify({ tessivo_ai_config: { provider: "openai", model: "m", apiKey: "sk-FILE", baseUrl: "" } }));
    localStorage.setItem("anthropic_api_key", JSON.stringify("sk-LOCAL"));
    await initSettings();
    expect(shell.secrets.get(secretName("tessivo_ai_config"))).toBe("sk-FILE");
    expect(shell.secrets.get("anthropic_api_key")).toBe("sk-LOCAL");
    expect(fileText()).not.toMatch(/sk-FILE|sk-LOCAL/);
    expect(localStorage.getItem("anthropic_api_key")).toBeNull();
    expect(readSetting("tessivo_ai_config")).toMatchObject({ apiKey: "sk-FILE" });
    expect(readSetting("anthropic_api_key")).toBe("sk-LOCAL");
  });

  it("leaves an old key where it was when the credential storage refuses it", async () => {
    shell.writeText(file(), JSON.stringify({ tessivo_ai_config: { provider: "openai", apiKey: "sk-KEEP" } }));
    shell.failWhen("plugin:credentials|set", () => true, "no Secret Service");
    await initSettings();
    expect(JSON.parse(fileText()).tessivo_ai_config.apiKey).toBe("sk-KEEP");
    expect(readSetting("tessivo_ai_config")).toMatchObject({ apiKey: "sk-KEEP" });
  });

  it("rejects a write whose secret the credential storage refuses, after writing the file without it", async () => {
    await initSettings();
    shell.failWhen("plugin:credentials|set", () => true, "no Secret Service");
    const record = { provider: "openai", model: "gpt", apiKey: "sk-LOST" };
    await expect(writeSetting("tessivo_ai_config", record, { sensitive: true })).rejects.toBeInstanceOf(SecretStoreError);
    expect(JSON.parse(fileText()).tessivo_ai_config).toEqual({ ...record, apiKey: "" });
    expect(readSetting("tessivo_ai_config")).toMatchObject({ apiKey: "sk-LOST" });
    // A key left behind while clearing it is not reported as a lost key.
    shell.failWhen("plugin:credentials|delete", () => true, "no Secret Service");
    await expect(writeSetting("tessivo_ai_config", { ...record, apiKey: "" }, { sensitive: true })).resolves.toBeUndefined();
  });

  it("keeps a value in memory when the file cannot be saved", async () => {
    await initSettings();
    shell.failWhen("plugin:store|save", () => true, "disk full");
    await expect(writeSetting("tessivo_honne_language", "en")).resolves.toBeUndefined();
    expect(readSetting("tessivo_honne_language")).toBe("en");
  });

  it("reads unparsable mirror texts as absent", () => {
    localStorage.setItem("tessivo_pipeline_mode", "transcript");
    localStorage.setItem("tessivo_honne_enabled", "");
    expect(readSetting("tessivo_pipeline_mode")).toBeNull();
    expect(readSetting("tessivo_honne_enabled")).toBeNull();
  });
});
