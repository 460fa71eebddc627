// The settings dialog's save: each step waits for the one before and a failure stops the rest.
import type { AiConfig } from "../ai/aiConfig";
import type { Speaker } from "../graph/types";
import type { SttConfig } from "../speech/sttConfig";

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

/** True when every step succeeded. */
export async function saveSettings(edit: SettingsEdit, deps: SaveDeps): Promise<boolean> {
  try {
    await deps.setAiEnabled(true);
    await deps.saveAiConfig(aiRecordToSave(edit.ai));
    await deps.saveUserContext(edit.userContext);
    const stt: SttConfig = { engine: edit.stt.engine, model: edit.stt.model };
    if (edit.stt.deviceId) stt.deviceId = edit.stt.deviceId;
    await deps.saveSttConfig(stt);
    deps.setSpeakers(edit.speakers);
    return true;
  } catch {
    return false;
  }
}
