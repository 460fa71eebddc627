// The page side of the shell's command bridge. Every other module reaches the
// native side through these functions only, so tests can swap the bridge.

export type UnlistenFn = () => void;

/** The native failures the page acts on; every other failure is only shown. */
export type NativeErrorKind = "model-not-found" | "empty-transcription" | "scope-refused" | "package-managed";

const NATIVE_ERROR_KINDS: ReadonlySet<string> = new Set<NativeErrorKind>(["model-not-found", "empty-transcription", "scope-refused", "package-managed"]);

/** A command's answer as the shell sends it: a failure has its text and, when the page acts on it, a kind. */
export type NativeReply = { ok: true; value: unknown } | { ok: false; error: string; kind?: string };

/** What the shell injects at document start, frozen, as `window.__TESSIVO_IPC__`. */
export interface TessivoIpc {
  /** Calls a command; resolves with its JSON result or rejects with its error text. */
  invoke(name: string, args: Record<string, unknown>): Promise<unknown>;
  /** Calls a command; resolves with its reply record, rejects (with a text) only when the call
   *  could not go. Test bridges may leave it out. */
  call?(name: string, args: Record<string, unknown>): Promise<NativeReply>;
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

/** A native failure: the text the user is shown and, when the page acts on it, its kind. */
export class NativeError extends Error {
  readonly kind: NativeErrorKind | null;
  constructor(text: string, kind: NativeErrorKind | null = null) {
    super(text);
    this.name = "NativeError";
    this.kind = kind;
  }
}

function knownKind(kind: unknown): NativeErrorKind | null {
  return typeof kind === "string" && NATIVE_ERROR_KINDS.has(kind) ? (kind as NativeErrorKind) : null;
}

/** A bridge's text rejection as a native failure; anything else (a fault of the page) stays as it is. */
function asNativeError(e: unknown): unknown {
  return typeof e === "string" ? new NativeError(e) : e;
}

/** Like `invoke`, for callers that act on a failure's kind: a native failure rejects with a
 *  `NativeError` (its message is the native text). */
export async function invokeWithKind<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const ipc = bridge();
  let reply: NativeReply;
  try {
    reply = ipc.call ? await ipc.call(name, args) : { ok: true, value: await ipc.invoke(name, args) };
  } catch (e) {
    throw asNativeError(e);
  }
  if (reply.ok) return reply.value as T;
  throw new NativeError(reply.error, knownKind(reply.kind));
}

/** The kind of a native failure; null for one the page only shows, and for anything else. */
export function errorKind(e: unknown): NativeErrorKind | null {
  return e instanceof NativeError ? e.kind : null;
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
