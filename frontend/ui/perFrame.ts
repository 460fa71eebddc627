// A store's change listener called at most once per frame: a burst of changes (a hundred
// statements of a meeting arriving at once) draws the views once, not once each.

/** A hidden window draws no frames; its views still follow within this time. */
export const HIDDEN_FALLBACK_MS = 250;

export interface FrameHost {
  requestFrame(cb: () => void): number;
  cancelFrame(id: number): void;
  setTimeout(cb: () => void, ms: number): ReturnType<typeof setTimeout>;
  clearTimeout(id: ReturnType<typeof setTimeout> | undefined): void;
}

const windowHost: FrameHost = {
  requestFrame: (cb) => requestAnimationFrame(cb),
  cancelFrame: (id) => cancelAnimationFrame(id),
  setTimeout: (cb, ms) => setTimeout(cb, ms),
  clearTimeout: (id) => clearTimeout(id),
};

/**
 * `subscribe` with every listener called in the next frame after one or more changes (or
 * `HIDDEN_FALLBACK_MS` later, when no frame comes first). Unsubscribing drops a pending call.
 */
export function perFrame(subscribe: (listener: () => void) => () => void, host: FrameHost = windowHost) {
  return (listener: () => void): (() => void) => {
    let pending = false;
    let frame = 0;
    let fallback: ReturnType<typeof setTimeout> | undefined;
    const cancel = () => {
      if (!pending) return;
      pending = false;
      host.cancelFrame(frame);
      host.clearTimeout(fallback);
    };
    const fire = () => {
      cancel();
      listener();
    };
    const off = subscribe(() => {
      if (pending) return;
      pending = true;
      frame = host.requestFrame(fire);
      fallback = host.setTimeout(fire, HIDDEN_FALLBACK_MS);
    });
    return () => {
      cancel();
      off();
    };
  };
}
