// The speech settings record in the settings store, read leniently.
import { readSetting, writeSetting } from "../settings/settingsStore";

export const STT_CONFIG_KEY = "tessivo_stt_config";

export type SttEngineName = "whisper-local" | "webspeech";

export const WHISPER_MODELS = ["base", "small", "medium"] as const;
export type WhisperModel = (typeof WHISPER_MODELS)[number];

export interface SttConfig {
  engine: SttEngineName;
  model: WhisperModel;
  /** Absent means the system's default microphone. */
  deviceId?: string;
}

function isWhisperModel(value: unknown): value is WhisperModel {
  return typeof value === "string" && (WHISPER_MODELS as readonly string[]).includes(value);
}

/** Synchronous and never failing: anything unknown reads as web speech with the small model. */
export function loadSttConfig(): SttConfig {
  let stored: unknown;
  try {
    stored = readSetting(STT_CONFIG_KEY);
  } catch {
    stored = null;
  }
  const record = stored && typeof stored === "object" ? (stored as Record<string, unknown>) : {};
  const config: SttConfig = {
    engine: record.engine === "whisper-local" ? "whisper-local" : "webspeech",
    model: isWhisperModel(record.model) ? record.model : "small",
  };
  if (typeof record.deviceId === "string" && record.deviceId !== "") config.deviceId = record.deviceId;
  return config;
}

/** Writes the whole record and waits for the store's save. */
export async function saveSttConfig(config: SttConfig): Promise<void> {
  await writeSetting(STT_CONFIG_KEY, config);
}
