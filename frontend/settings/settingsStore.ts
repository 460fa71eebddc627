// Settings: one key-value file ("tessivo.json") loaded once into memory, mirrored in
// local storage, with the cloud API keys kept in the system's credential storage.
// Reads are synchronous answers from memory; every write goes to memory, mirror and file.
import { deleteSecret, readSecret, storeSecret } from "../platform/credentials";
import { trackWrite } from "../platform/quitFlush";
import { loadStore, type KeyValueStore } from "../platform/store";

export const SETTINGS_FILE = "tessivo.json";

/** Keys whose secret lives in the credential storage: a field of the record, or the whole value. */
export const SECRET_FIELDS: Readonly<Record<string, string | null>> = {
  tessivo_ai_config: "apiKey",
  anthropic_api_key: null,
};

/** The credential entry's name for a settings key. */
export function secretName(key: string): string {
  const field = SECRET_FIELDS[key];
  return field ? `${key}.${field}` : key;
}

/** A secret the credential storage refused or did not answer for; the rest of the write is done. */
export class SecretStoreError extends Error {
  constructor(key: string) {
    super(`credential storage did not keep the secret of ${key}`);
    this.name = "SecretStoreError";
  }
}

export interface WriteOptions {
  /** No local-storage mirror for this value. */
  sensitive?: boolean;
}

const memory = new Map<string, unknown>();
let handle: Promise<KeyValueStore> | null = null;

/** Loads "tessivo.json" once; later calls share the handle. A failed load is not remembered. */
export function openSettingsStore(): Promise<KeyValueStore> {
  if (!handle) {
    handle = loadStore(SETTINGS_FILE);
    handle.catch(() => {
      handle = null;
    });
  }
  return handle;
}

function isRecord(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

function hasSecretField(key: string): boolean {
  return Object.prototype.hasOwnProperty.call(SECRET_FIELDS, key);
}

/** The secret held by a value of a secret key ("" when none). */
function secretOf(key: string, value: unknown): string {
  const field = SECRET_FIELDS[key];
  if (field === null) return typeof value === "string" ? value : "";
  if (!isRecord(value)) return "";
  const s = value[field!];
  return typeof s === "string" ? s : "";
}

/** The value with its secret put in, or taken out when `secret` is "". */
function withSecret(key: string, value: unknown, secret: string): unknown {
  const field = SECRET_FIELDS[key];
  if (field === null) return secret;
  if (!isRecord(value)) return value;
  return { ...value, [field!]: secret };
}

function mirrorGet(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}
function mirrorSet(key: string, text: string): void {
  try {
    localStorage.setItem(key, text);
  } catch {
    // A full or refused storage: the value stays in memory and in the file.
  }
}
function mirrorRemove(key: string): void {
  try {
    localStorage.removeItem(key);
  } catch {
    // Ignored: nothing else depends on it.
  }
}

function parseJson(text: string | null): unknown {
  if (!text) return null;
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

async function readSecretQuietly(name: string): Promise<string | null> {
  try {
    return await readSecret(name);
  } catch {
    return null;
  }
}

async function storeSecretQuietly(name: string, value: string): Promise<boolean> {
  try {
    if (value === "") await deleteSecret(name);
    else await storeSecret(name, value);
    return true;
  } catch {
    return false;
  }
}

/** Moves secrets left in the file or the mirror by earlier versions into the credential storage. */
async function moveOldSecrets(store: KeyValueStore): Promise<void> {
  let fileChanged = false;
  for (const key of Object.keys(SECRET_FIELDS)) {
    if (memory.has(key)) {
      const value = memory.get(key);
      const secret = secretOf(key, value);
      if (secret !== "" && (await storeSecretQuietly(secretName(key), secret))) {
        await store.set(key, withSecret(key, value, ""));
        fileChanged = true;
      }
    }
    const mirrored = mirrorGet(key);
    if (mirrored === null) continue;
    let value = parseJson(mirrored);
    if (value === null && SECRET_FIELDS[key] === null) value = mirrored;
    const secret = secretOf(key, value);
    if (secret !== "" && !(await storeSecretQuietly(secretName(key), secret))) continue;
    if (!memory.has(key) && value !== null) {
      memory.set(key, value);
      await store.set(key, withSecret(key, value, ""));
      fileChanged = true;
    }
    mirrorRemove(key);
  }
  if (fileChanged) await store.save();
}

/**
 * Fills the memory map from the file, with the secrets from the credential storage.
 * Never fails: when the file cannot be read the mirror stands in (`fallback` true).
 */
export async function initSettings(): Promise<{ fallback: boolean }> {
  let store: KeyValueStore;
  let entries: [string, unknown][];
  try {
    store = await openSettingsStore();
    entries = await store.entries<unknown>();
  } catch {
    fillFromMirror();
    return { fallback: true };
  }
  for (const [key, value] of entries) memory.set(key, value);
  try {
    await moveOldSecrets(store);
  } catch {
    // The old copies stay where they were and are moved at the next start.
  }
  for (const key of Object.keys(SECRET_FIELDS)) {
    if (!memory.has(key)) continue;
    const secret = await readSecretQuietly(secretName(key));
    if (secret) memory.set(key, withSecret(key, memory.get(key), secret));
  }
  return { fallback: false };
}

function fillFromMirror(): void {
  let keys: string[];
  try {
    keys = Object.keys(localStorage);
  } catch {
    return;
  }
  for (const key of keys) {
    if (!(key.startsWith("tessivo") || key === "anthropic_api_key") || hasSecretField(key)) continue;
    const text = mirrorGet(key);
    if (text === null) continue;
    try {
      memory.set(key, JSON.parse(text));
    } catch {
      // Texts that are not JSON belong to keys kept in local storage only.
    }
  }
}

/** Synchronous: memory first, then the mirror; null when absent or unreadable. */
export function readSetting<T = unknown>(key: string): T | null {
  if (memory.has(key) && memory.get(key) !== undefined) return memory.get(key) as T;
  // A mirrored record with a secret can only be a leftover of an earlier version.
  if (hasSecretField(key)) return null;
  return parseJson(mirrorGet(key)) as T | null;
}

/**
 * Memory at once, then the mirror (never for sensitive values or records with a secret),
 * the credential storage for the secret, and the file with the secret left empty.
 * Completes when the file is saved or the save failed; file failures are silent. A secret the
 * credential storage did not keep rejects with SecretStoreError once the file is written, so
 * that the user is not told it was saved.
 */
export function writeSetting(key: string, value: unknown, options: WriteOptions = {}): Promise<void> {
  return trackWrite(writeSettingNow(key, value, options));
}

async function writeSettingNow(key: string, value: unknown, options: WriteOptions): Promise<void> {
  memory.set(key, value);
  const secretKey = hasSecretField(key);
  if (secretKey) mirrorRemove(key);
  else if (!options.sensitive) mirrorSet(key, JSON.stringify(value));
  let fileValue = value;
  let secretLost = false;
  if (secretKey) {
    const secret = secretOf(key, value);
    secretLost = !(await storeSecretQuietly(secretName(key), secret)) && secret !== "";
    fileValue = withSecret(key, value, "");
  }
  try {
    const store = await openSettingsStore();
    await store.set(key, fileValue);
    await store.save();
  } catch {
    // The value stays in memory and the mirror for this run.
  }
  if (secretLost) throw new SecretStoreError(key);
}

/** Removes a key from memory, mirror, credential storage and file. */
export function removeSetting(key: string): Promise<void> {
  return trackWrite(removeSettingNow(key));
}

async function removeSettingNow(key: string): Promise<void> {
  memory.delete(key);
  mirrorRemove(key);
  if (hasSecretField(key)) await storeSecretQuietly(secretName(key), "");
  try {
    const store = await openSettingsStore();
    await store.delete(key);
    await store.save();
  } catch {
    // Ignored like every other settings failure.
  }
}

/** Forgets memory and the handle, as a new page would (tests). */
export function resetSettingsForTesting(): void {
  memory.clear();
  handle = null;
}
