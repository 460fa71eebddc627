// Writes that must reach their files before the program ends. The shell asks the page
// before it quits (tray, window close, exit); the page starts what still waits for a
// timer, waits for every write in flight, and answers. The shell bounds the wait, unless
// the page holds the quit to let the user decide about a board it could not save.
import { emit, listen, type UnlistenFn } from "./ipc";

export const QUIT_REQUESTED_EVENT = "tessivo://quit-requested";
export const QUIT_READY_EVENT = "tessivo://quit-ready";
export const QUIT_HOLD_EVENT = "tessivo://quit-hold";

const inFlight = new Set<Promise<unknown>>();
const flushers = new Set<() => unknown>();
const holders = new Set<() => Promise<unknown> | null>();

/** Counts `write` among the writes a quit waits for; gives it back unchanged. */
export function trackWrite<T>(write: Promise<T>): Promise<T> {
  inFlight.add(write);
  const settled = () => inFlight.delete(write);
  write.then(settled, settled);
  return write;
}

/** `flush` runs before the program ends, to start a write that still waits; returns the unregistration. */
export function onQuitFlush(flush: () => unknown): () => void {
  flushers.add(flush);
  return () => flushers.delete(flush);
}

/** Starts the waiting writes and resolves once every tracked write has settled. */
export async function flushWrites(): Promise<void> {
  await Promise.allSettled([...flushers].map(async (flush) => flush()));
  while (inFlight.size > 0) await Promise.allSettled([...inFlight]);
}

/** `hold` runs once the writes are done; the promise it may give (the user deciding what to do
 *  with a board that could not be saved) holds the quit until it settles. */
export function onQuitHold(hold: () => Promise<unknown> | null): () => void {
  holders.add(hold);
  return () => holders.delete(hold);
}

async function settleBeforeQuit(): Promise<void> {
  await flushWrites();
  for (const hold of [...holders]) {
    const waiting = hold();
    if (!waiting) continue;
    // The shell stops counting its time: the user answers when they answer.
    await emit(QUIT_HOLD_EVENT).catch(() => {});
    await waiting.catch(() => {});
  }
}

/** Answers each quit request of the shell once the writes are done. */
export function answerQuitRequests(): Promise<UnlistenFn> {
  return listen(QUIT_REQUESTED_EVENT, () => {
    void settleBeforeQuit().finally(() => emit(QUIT_READY_EVENT).catch(() => {}));
  });
}
