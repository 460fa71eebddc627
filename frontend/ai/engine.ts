// The local Ollama engine: is it installed, is its server answering, start it,
// list its models and download one with live progress. Every request here goes
// to the default local address, whatever base address the configuration holds.
import { invoke } from "../platform/ipc";
import { serviceHosts } from "./hosts";
import { bodyText, fetchWithin, sleep } from "./http";

export interface EngineStatus {
  running: boolean;
  installed: boolean;
}

export interface LocalModel {
  name: string;
  sizeBytes: number;
  modifiedAt: string;
}

export interface PullProgress {
  status: string;
  completed: number;
  total: number;
  /** 0 to 1. */
  percent: number;
}

const PROBE_TIMEOUT_MS = 1500;
const LIST_TIMEOUT_MS = 5000;
const START_WAIT_MS = 2000;
const PROGRESS_INTERVAL_MS = 100;

/** A failed command counts as not installed. */
export async function isEngineInstalled(): Promise<boolean> {
  try {
    return (await invoke<boolean>("is_engine_installed")) === true;
  } catch {
    return false;
  }
}

/** True when "/api/tags" answers 2xx within 1.5 s. */
export async function isOllamaRunning(): Promise<boolean> {
  try {
    const res = await fetchWithin(serviceHosts().local + "/api/tags", { method: "GET" }, PROBE_TIMEOUT_MS);
    return res.ok;
  } catch {
    return false;
  }
}

export async function getEngineStatus(): Promise<EngineStatus> {
  const [running, installed] = await Promise.all([isOllamaRunning(), isEngineInstalled()]);
  return { running, installed };
}

/** Starts the installed engine when it is not answering, then probes again 2 s later. */
export async function ensureEngineRunning(): Promise<boolean> {
  if (await isOllamaRunning()) return true;
  if (!(await isEngineInstalled())) return false;
  try {
    await invoke("start_engine_app");
  } catch {
    // the probe below tells whether anything answers
  }
  await sleep(START_WAIT_MS);
  return isOllamaRunning();
}

/** The server's models; throws "AI エンジンに接続できません ({status})" on a failed status. */
export async function listLocalModels(): Promise<LocalModel[]> {
  const res = await fetchWithin(serviceHosts().local + "/api/tags", { method: "GET" }, LIST_TIMEOUT_MS);
  if (!res.ok) throw new Error(`AI エンジンに接続できません (${res.status})`);
  const body = (await res.json()) as { models?: unknown } | null;
  const models = Array.isArray(body?.models) ? body.models : [];
  return models
    .filter((m): m is Record<string, unknown> => m !== null && typeof m === "object" && typeof m.name === "string")
    .map((m) => ({
      name: m.name as string,
      sizeBytes: typeof m.size === "number" ? m.size : 0,
      modifiedAt: m.modified_at as string,
    }));
}

/** Exact name match, so "gemma4" does not match a listed "gemma4:latest"; errors give false. */
export async function isModelInstalled(id: string): Promise<boolean> {
  try {
    return (await listLocalModels()).some((m) => m.name === id);
  } catch {
    return false;
  }
}

/**
 * Downloads a model through "/api/pull", reporting progress at most every 100 ms
 * (status-only steps at once). Completes when the stream ends; a line with an
 * error, a failed status or a network failure throws.
 */
export async function pullModel(
  id: string,
  onProgress: (p: PullProgress) => void,
  signal?: AbortSignal,
): Promise<void> {
  const res = await fetch(serviceHosts().local + "/api/pull", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ name: id, stream: true }),
    signal,
  });
  if (!res.ok) throw new Error(`モデル取得に失敗しました (${res.status}): ${await bodyText(res)}`);
  if (!res.body) throw new Error("ストリームが返されませんでした");
  const reader = res.body.getReader();
  const decoder = new TextDecoder("utf-8");
  let lastReport = -Infinity;
  const handle = (line: string) => {
    if (line.trim() === "") return;
    let msg: Record<string, unknown>;
    try {
      msg = JSON.parse(line) as Record<string, unknown>;
    } catch {
      return;
    }
    if (msg === null || typeof msg !== "object") return;
    if (typeof msg.error === "string" && msg.error !== "") throw new Error(msg.error);
    const status = typeof msg.status === "string" ? msg.status : "";
    if (typeof msg.completed === "number" && typeof msg.total === "number" && msg.total > 0) {
      const now = Date.now();
      if (now - lastReport < PROGRESS_INTERVAL_MS) return;
      lastReport = now;
      onProgress({ status, completed: msg.completed, total: msg.total, percent: Math.min(1, msg.completed / msg.total) });
    } else if (typeof msg.status === "string") {
      onProgress({ status, completed: 0, total: 0, percent: 0 });
    }
  };
  let pending = "";
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      pending += decoder.decode(value, { stream: true });
      const parts = pending.split("\n");
      pending = parts.pop() ?? "";
      for (const line of parts) handle(line);
    }
    // A last line without a line feed still counts, so a final error is not taken for success.
    handle(pending + decoder.decode());
  } catch (e) {
    reader.cancel().catch(() => undefined);
    throw e;
  } finally {
    reader.releaseLock();
  }
}
