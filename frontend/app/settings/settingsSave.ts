// The settings dialog's save: each step waits for the one before and a failure stops the rest
// (an API key the credential storage did not keep is reported, and the rest is still stored).
import type { AiConfig } from "../../ai/aiConfig";
import type { Speaker } from "../../model/types";
import type { SttConfig } from "../../speech/sttConfig";
import { SecretStoreError } from "../../settings/settingsStore";

export interface SettingsEdit {
  ai: AiConfig;
  userContext: string;
  stt: SttConfig;
  speakers: Speaker[];
}

export interface SaveDeps {
  setAiEnabled: (on: boolean) => Promise<void>;
  saveAiConfig: (c: AiConfig) => Promise<void>;
  saveUserContext: (t: string) => Promise<void>;
  saveSttConfig: (c: SttConfig) => Promise<void>;
  setSpeakers: (speakers: Speaker[]) => void;
}

const LOCAL = new Set(["local", "ollama"]);

/** The record as stored: key trimmed, base address only for the local providers. */
export function aiRecordToSave(ai: AiConfig): AiConfig {
  const record: AiConfig = { provider: ai.provider, model: ai.model, apiKey: ai.apiKey.trim() };
  if (LOCAL.has(ai.provider) && ai.baseUrl !== undefined) record.baseUrl = ai.baseUrl;
  return record;
}

/** "key-failed": everything was stored but the API key, which the credential storage did not keep. */
export type SaveOutcome = "saved" | "key-failed" | "failed";

export async function saveSettings(edit: SettingsEdit, deps: SaveDeps): Promise<SaveOutcome> {
  let keyFailed = false;
  try {
    await deps.setAiEnabled(true);
    try {
      await deps.saveAiConfig(aiRecordToSave(edit.ai));
    } catch (e) {
      // The rest of the record is stored; the other steps do not depend on the key.
      if (!(e instanceof SecretStoreError)) throw e;
      keyFailed = true;
    }
    await deps.saveUserContext(edit.userContext);
    const stt: SttConfig = { engine: edit.stt.engine, model: edit.stt.model };
    if (edit.stt.deviceId) stt.deviceId = edit.stt.deviceId;
    await deps.saveSttConfig(stt);
    deps.setSpeakers(edit.speakers);
    return keyFailed ? "key-failed" : "saved";
  } catch {
    return "failed";
  }
}
