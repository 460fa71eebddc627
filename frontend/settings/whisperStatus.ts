// The whisper model file's status and download, through the native commands.
import { errorText, invoke, listen, type UnlistenFn } from "../platform/ipc";

export interface WhisperModelStatus {
  modelPath: string;
  exists: boolean;
  sizeBytes: number | null;
  loadable: boolean;
  message: string;
}

export interface DownloadProgress {
  model: string;
  percent: number;
  completed: number;
  total: number;
  done: boolean;
}

export const STATUS_FAILED: WhisperModelStatus = {
  modelPath: "",
  exists: false,
  sizeBytes: null,
  loadable: false,
  message: "Whisper モデル状態を取得できませんでした",
};

export async function whisperModelStatus(model: string): Promise<WhisperModelStatus> {
  try {
    const s = await invoke<Partial<WhisperModelStatus>>("get_whisper_model_status", { model });
    return {
      modelPath: typeof s?.modelPath === "string" ? s.modelPath : "",
      exists: s?.exists === true,
      sizeBytes: typeof s?.sizeBytes === "number" ? s.sizeBytes : null,
      loadable: s?.loadable === true,
      message: typeof s?.message === "string" ? s.message : "",
    };
  } catch {
    return STATUS_FAILED;
  }
}

/** Resolves when the file is in place; rejects with the native error text. */
export async function downloadWhisperModel(model: string): Promise<void> {
  try {
    await invoke("download_whisper_model", { model });
  } catch (e) {
    throw new Error(errorText(e), { cause: e });
  }
}

/** Progress events of one model only. */
export function listenWhisperProgress(model: string, onProgress: (p: DownloadProgress) => void): Promise<UnlistenFn> {
  return listen<DownloadProgress>("whisper-download-progress", (p) => {
    if (p && p.model === model) onProgress(p);
  });
}

const MIB = 1048576;
export const mib = (bytes: number) => (bytes / MIB).toFixed(1);

/** "42%" and, with a known total, " · 12.3 / 466.0 MiB". */
export function progressText(p: Pick<DownloadProgress, "percent" | "completed" | "total">): string {
  const pct = `${Math.round(100 * p.percent)}%`;
  return p.total > 0 ? `${pct} · ${mib(p.completed)} / ${mib(p.total)} MiB` : pct;
}
