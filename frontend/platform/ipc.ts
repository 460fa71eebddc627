// The page side of the shell's command bridge. Every other module reaches the
// native side through these functions only, so tests can swap the bridge.

export type UnlistenFn = () => void;

/** What the shell injects at document start, frozen, as `window.__TESSIVO_IPC__`. */
export interface TessivoIpc {
  /** Calls a command; resolves with its JSON result or rejects with its error text. */
  invoke(name: string, args: Record<string, unknown>): Promise<unknown>;
  /** Subscribes to a native event; resolves with an id for `unlisten`. */
  listen(event: string, handler: (payload: unknown) => void): Promise<number>;
  unlisten(event: string, id: number): Promise<void>;
  /** Sends an event to every listener, page and native. */
  emit(event: string, payload: unknown): Promise<void>;
}

declare global {
  interface Window {
    __TESSIVO_IPC__?: TessivoIpc;
  }
}

let override: TessivoIpc | null = null;

/** Replaces the bridge (tests only). Pass null to go back to the injected one. */
export function setIpcForTesting(ipc: TessivoIpc | null): void {
  override = ipc;
}

function bridge(): TessivoIpc {
  const ipc = override ?? (typeof window !== "undefined" ? window.__TESSIVO_IPC__ : undefined);
  if (!ipc) throw new Error("native bridge unavailable");
  return ipc;
}

/** True when the page runs inside the Tessivo shell (or a test bridge is set). */
export function hasNativeBridge(): boolean {
  return override !== null || (typeof window !== "undefined" && !!window.__TESSIVO_IPC__);
}

/** Rejections carry the native error text as a string. */
export async function invoke<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  return (await bridge().invoke(name, args)) as T;
}

export async function listen<T>(event: string, handler: (payload: T) => void): Promise<UnlistenFn> {
  const ipc = bridge();
  const id = await ipc.listen(event, (p) => handler(p as T));
  return () => {
    void ipc.unlisten(event, id);
  };
}

export async function emit(event: string, payload: unknown = null): Promise<void> {
  await bridge().emit(event, payload);
}

/** Error texts from the bridge are strings; anything else is turned into one. */
export function errorText(e: unknown): string {
  if (typeof e === "string") return e;
  if (e instanceof Error) return e.message;
  return String(e);
}
