// The first-run wizard's engine probe and finishing steps, apart from the view.
import type { AiConfig } from "../../ai/aiConfig";
import type { CatalogModel } from "../../ai/catalog";
import type { EngineStatus } from "../../ai/engine";
import { DEFAULT_LOCAL_BASE_URL } from "../../ai/hosts";
import { micFailure } from "../../platform/audioInput";

export type EngineState = "checking" | "running" | "not-running" | "not-installed";
/** "missing": no input device answered; "denied": the permission was refused. */
export type MicStatus = "idle" | "requesting" | "granted" | "denied" | "missing";
export const ONBOARDING_DONE_KEY = "tessivo_onboarding_done";

export interface ProbeDeps {
  getEngineStatus: () => Promise<EngineStatus>;
  ensureEngineRunning: () => Promise<boolean>;
}

/** Installed and answering: running; installed but silent: one start attempt. Failures read as not installed. */
export async function probeEngine(deps: ProbeDeps): Promise<Exclude<EngineState, "checking">> {
  let status: EngineStatus;
  try {
    status = await deps.getEngineStatus();
  } catch {
    return "not-installed";
  }
  if (status.running) return "running";
  if (!status.installed) return "not-installed";
  try {
    return (await deps.ensureEngineRunning()) ? "running" : "not-running";
  } catch {
    return "not-running";
  }
}

export interface FinishDeps {
  saveAiConfig: (c: AiConfig) => Promise<void>;
  setAiEnabled: (on: boolean) => Promise<void>;
  ensureFolder: (path: string) => Promise<void>;
  setVaultPath: (path: string) => void;
  writeSetting: (key: string, value: unknown) => Promise<void>;
}

export interface FinishInput {
  engine: EngineState;
  model: CatalogModel | null;
  modelReady: boolean;
  vaultPath: string;
}

/** Writes what finishing stores; returns the folder error's text, or null. */
export async function finishOnboarding(input: FinishInput, deps: FinishDeps): Promise<string | null> {
  if (input.model && input.modelReady && input.engine === "running") {
    await deps.saveAiConfig({ provider: "local", model: input.model.id, apiKey: "", baseUrl: DEFAULT_LOCAL_BASE_URL });
    await deps.setAiEnabled(true);
  }
  let folderError: string | null = null;
  const path = input.vaultPath.trim();
  if (path) {
    try {
      await deps.ensureFolder(path);
      deps.setVaultPath(path);
    } catch (e) {
      folderError = e instanceof Error ? e.message : String(e);
    }
  }
  await deps.writeSetting(ONBOARDING_DONE_KEY, true);
  return folderError;
}

/** Asks for an audio-only stream and lets it go at once. A missing device or media API is
 *  "missing"; a refusal, or any other failure, "denied". */
export async function requestMicrophone(): Promise<"granted" | "denied" | "missing"> {
  try {
    const media = typeof navigator !== "undefined" ? navigator.mediaDevices : undefined;
    if (!media?.getUserMedia) return "missing";
    const stream = await media.getUserMedia({ audio: true, video: false });
    for (const t of stream.getTracks()) t.stop();
    return "granted";
  } catch (e) {
    return micFailure(e) === "missing" ? "missing" : "denied";
  }
}
