import { invoke } from "./ipc";

// Secrets live in the system's protected credential storage (Secret Service),
// never in the settings file or local storage. Values are never logged.
export const readSecret = (name: string) => invoke<string | null>("plugin:credentials|get", { name });
export const storeSecret = (name: string, value: string) =>
  invoke<null>("plugin:credentials|set", { name, value });
export const deleteSecret = (name: string) => invoke<null>("plugin:credentials|delete", { name });
