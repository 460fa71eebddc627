// The real settings layer over a fake bridge: an in-memory store file and
// credential storage, so tests can look at what would be written where.
import { installFakeIpc, type FakeIpc } from "../../platform/testing";
import { initSettings, resetSettingsForTesting } from "../../settings/settingsStore";

export interface FakeSettings {
  ipc: FakeIpc;
  /** The store file's content. */
  file: Map<string, unknown>;
  secrets: Map<string, string>;
}

/** A Storage for Node test files, where the page's local storage does not exist. */
export function ensureLocalStorage(): void {
  if (typeof globalThis.localStorage !== "undefined") return;
  const data = new Map<string, string>();
  const storage: Storage = {
    get length() {
      return data.size;
    },
    clear: () => data.clear(),
    getItem: (k) => data.get(k) ?? null,
    key: (i) => [...data.keys()][i] ?? null,
    removeItem: (k) => void data.delete(k),
    setItem: (k, v) => void data.set(k, String(v)),
  };
  Object.defineProperty(globalThis, "localStorage", { value: storage, configurable: true });
}

export async function installFakeSettings(initial: Record<string, unknown> = {}, secrets: Record<string, string> = {}): Promise<FakeSettings> {
  ensureLocalStorage();
  const ipc = installFakeIpc();
  const file = new Map<string, unknown>(Object.entries(initial));
  const saved = new Map<string, unknown>(file);
  const secretMap = new Map<string, string>(Object.entries(secrets));
  ipc.on("plugin:store|load", () => 1);
  ipc.on("plugin:store|entries", () => [...saved.entries()]);
  ipc.on("plugin:store|get", ({ key }) => [saved.get(key as string) ?? null, saved.has(key as string)]);
  ipc.on("plugin:store|keys", () => [...saved.keys()]);
  ipc.on("plugin:store|set", ({ key, value }) => void file.set(key as string, value));
  ipc.on("plugin:store|delete", ({ key }) => file.delete(key as string));
  ipc.on("plugin:store|save", () => {
    saved.clear();
    for (const [k, v] of file) saved.set(k, v);
    return null;
  });
  ipc.on("plugin:credentials|get", ({ name }) => secretMap.get(name as string) ?? null);
  ipc.on("plugin:credentials|set", ({ name, value }) => void secretMap.set(name as string, value as string));
  ipc.on("plugin:credentials|delete", ({ name }) => void secretMap.delete(name as string));
  resetSettingsForTesting();
  await initSettings();
  return { ipc, file: saved, secrets: secretMap };
}
