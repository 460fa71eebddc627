import { invoke } from "./ipc";

/** A key-value JSON file in the application data folder, written atomically on save. */
export interface KeyValueStore {
  get<T>(key: string): Promise<T | undefined>;
  set(key: string, value: unknown): Promise<void>;
  delete(key: string): Promise<boolean>;
  keys(): Promise<string[]>;
  entries<T>(): Promise<[string, T][]>;
  save(): Promise<void>;
}

export async function loadStore(path: string): Promise<KeyValueStore> {
  const rid = await invoke<number>("plugin:store|load", { path });
  return {
    async get<T>(key: string) {
      const [value, found] = await invoke<[T, boolean]>("plugin:store|get", { rid, key });
      return found ? value : undefined;
    },
    async set(key, value) {
      await invoke("plugin:store|set", { rid, key, value });
    },
    delete: (key) => invoke<boolean>("plugin:store|delete", { rid, key }),
    keys: () => invoke<string[]>("plugin:store|keys", { rid }),
    entries: <T>() => invoke<[string, T][]>("plugin:store|entries", { rid }),
    async save() {
      await invoke("plugin:store|save", { rid });
    },
  };
}
