// Waiting for real I/O while the test's clock is fake: setImmediate is never faked here.

/** Resolves once `cond` holds, checking between real event-loop turns; fails after `realMs`. */
export async function until(cond: () => boolean, realMs = 3000): Promise<void> {
  const start = performance.now();
  while (!cond()) {
    if (performance.now() - start > realMs) throw new Error("condition not met in time");
    await new Promise<void>((resolve) => setImmediate(resolve));
  }
}

/** Lets pending sockets and promises run for a few real turns. */
export async function settle(turns = 20): Promise<void> {
  for (let i = 0; i < turns; i++) await new Promise<void>((resolve) => setImmediate(resolve));
}

/** The clocks faked by the client tests; I/O callbacks keep running on real time. */
export const FAKE_CLOCKS = { toFake: ["setTimeout", "clearTimeout", "Date"] as ("setTimeout" | "clearTimeout" | "Date")[] };
