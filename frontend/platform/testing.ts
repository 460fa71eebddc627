// A scriptable bridge for Vitest: commands answered by handlers, events emitted by hand.
import { NativeError, setIpcForTesting, type NativeReply, type TessivoIpc } from "./ipc";

export type CommandHandler = (args: Record<string, unknown>) => unknown;

export interface FakeIpc {
  handlers: Map<string, CommandHandler>;
  calls: { name: string; args: Record<string, unknown> }[];
  on(name: string, handler: CommandHandler): void;
  fire(event: string, payload?: unknown): void;
  uninstall(): void;
}

/** The reply the shell would send for a handler's answer: a handler fails as a native command
 *  does by throwing a text, or a `NativeError` for a failure with a kind. */
async function replyOf(handler: CommandHandler | undefined, name: string, args: Record<string, unknown>): Promise<NativeReply> {
  try {
    if (!handler) throw `Command ${name} not found`;
    return { ok: true, value: await handler(args) };
  } catch (e) {
    if (typeof e === "string") return { ok: false, error: e };
    if (e instanceof NativeError) return e.kind ? { ok: false, error: e.message, kind: e.kind } : { ok: false, error: e.message };
    throw e;
  }
}

/** Installs a fake bridge. Unknown commands reject with the shell's "Command {} not found" text. */
export function installFakeIpc(): FakeIpc {
  const handlers = new Map<string, CommandHandler>();
  const listeners = new Map<string, Map<number, (p: unknown) => void>>();
  const calls: FakeIpc["calls"] = [];
  let nextId = 1;
  const fire = (event: string, payload: unknown = null) => {
    for (const h of [...(listeners.get(event)?.values() ?? [])]) h(payload);
  };
  const ipc: TessivoIpc = {
    async invoke(name, args) {
      calls.push({ name, args });
      const reply = await replyOf(handlers.get(name), name, args);
      if (reply.ok) return reply.value;
      throw reply.error;
    },
    async call(name, args) {
      calls.push({ name, args });
      return replyOf(handlers.get(name), name, args);
    },
    async listen(event, handler) {
      const id = nextId++;
      if (!listeners.has(event)) listeners.set(event, new Map());
      listeners.get(event)!.set(id, handler);
      return id;
    },
    async unlisten(event, id) {
      listeners.get(event)?.delete(id);
    },
    async emit(event, payload) {
      fire(event, payload);
    },
  };
  setIpcForTesting(ipc);
  return {
    handlers,
    calls,
    on: (name, handler) => handlers.set(name, handler),
    fire,
    uninstall: () => setIpcForTesting(null),
  };
}
