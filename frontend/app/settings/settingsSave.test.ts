import { describe, expect, it } from "vitest";
import { aiRecordToSave, saveSettings, type SaveDeps, type SettingsEdit } from "./settingsSave";
import { SecretStoreError } from "../../settings/settingsStore";

const edit: SettingsEdit = {
  ai: { provider: "claude", model: "claude-haiku-4-5", apiKey: "  sk-ant-abc  ", baseUrl: "http://127.0.0.1:11434" },
  userContext: "スプリントレビュー",
  stt: { engine: "webspeech", model: "small", deviceId: "" },
  speakers: [{ id: "s0", label: "A" }],
};

function deps(failAt?: string, failure: Error = new Error("disk full")) {
  const order: string[] = [];
  const step = (name: string, arg: unknown) => {
    order.push(name + ":" + JSON.stringify(arg));
    if (name === failAt) throw failure;
  };
  const d: SaveDeps = {
    setAiEnabled: async (v) => step("enabled", v),
    saveAiConfig: async (c) => step("ai", c),
    saveUserContext: async (t) => step("context", t),
    saveSttConfig: async (c) => step("stt", c),
    setSpeakers: (s) => step("speakers", s),
  };
  return { d, order };
}

describe("saveSettings", () => {
  it("stores in order: AI on, AI record (trimmed key, no base for cloud), context, speech without empty device, speakers", async () => {
    const { d, order } = deps();
    expect(await saveSettings(edit, d)).toBe("saved");
    expect(order).toEqual([
      "enabled:true",
      'ai:{"provider":"claude","model":"claude-haiku-4-5","apiKey":"sk-ant-abc"}',
      'context:"スプリントレビュー"',
      'stt:{"engine":"webspeech","model":"small"}',
      'speakers:[{"id":"s0","label":"A"}]',
    ]);
  });

  it.each(["enabled", "ai", "context", "stt"])("stops after a failing %s step", async (failAt) => {
    const { d, order } = deps(failAt);
    expect(await saveSettings(edit, d)).toBe("failed");
    expect(order[order.length - 1].startsWith(failAt + ":")).toBe(true);
  });

  it("reports a key the credential storage did not keep, and still stores the rest", async () => {
    const { d, order } = deps("ai", new SecretStoreError("tessivo_ai_config"));
    expect(await saveSettings(edit, d)).toBe("key-failed");
    expect(order.map((o) => o.split(":")[0])).toEqual(["enabled", "ai", "context", "stt", "speakers"]);
  });

  it("keeps the base address only for the local providers", () => {
    expect(aiRecordToSave({ provider: "ollama", model: "m", apiKey: "", baseUrl: "http://h:1" }).baseUrl).toBe("http://h:1");
    expect(aiRecordToSave({ provider: "apple", model: "system", apiKey: "", baseUrl: "http://h:1" })).not.toHaveProperty("baseUrl");
  });
});
