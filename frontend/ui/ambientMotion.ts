// When the looping ambient animations (node float, the mascot's idle loops, glows) may play:
// while the user is at work in the window or a recording runs, never while the page is hidden
// or the system asks for less motion. An idle window then draws nothing.

/** How long after the last input the loops keep playing: a window the user has left alone is
 *  back to drawing nothing within a second, whatever the board holds. */
export const AMBIENT_IDLE_MS = 800;

/** The class on the root element while the loops rest. */
export const STILL_CLASS = "tvo-still";

const INPUT_EVENTS = ["pointermove", "pointerdown", "keydown", "wheel", "touchstart"] as const;

export interface AmbientMotion {
  /** Whether the loops may play now. */
  lively(): boolean;
  /** A recording (or anything else the user started) keeps the loops playing while set. */
  setBusy(busy: boolean): void;
  subscribe(listener: (lively: boolean) => void): () => void;
  dispose(): void;
}

export interface AmbientMotionOptions {
  idleMs?: number;
  now?: () => number;
}

/** Watches input, visibility and the reduced-motion preference of `win`. */
export function createAmbientMotion(win: Window, options: AmbientMotionOptions = {}): AmbientMotion {
  const idleMs = options.idleMs ?? AMBIENT_IDLE_MS;
  const now = options.now ?? (() => Date.now());
  const doc = win.document;
  const reduced = win.matchMedia?.("(prefers-reduced-motion: reduce)");
  const listeners = new Set<(lively: boolean) => void>();
  let busy = false;
  let lastInput = now();
  let timer: ReturnType<typeof setTimeout> | null = null;
  let current = false;

  const compute = () =>
    doc.visibilityState !== "hidden" && !reduced?.matches && (busy || now() - lastInput < idleMs);

  const update = () => {
    const next = compute();
    if (next === current) return;
    current = next;
    listeners.forEach((l) => l(next));
  };

  // One timer for the end of the lively spell, moved on only when it fires early.
  const arm = () => {
    if (timer !== null) return;
    const wait = Math.max(0, lastInput + idleMs - now());
    timer = setTimeout(() => {
      timer = null;
      if (now() - lastInput < idleMs) arm();
      update();
    }, wait + 1);
  };

  // WebKit sends a pointermove without movement when the page changes under a resting
  // pointer; that is not the user at work.
  let lastPointer: { x: number; y: number } | null = null;
  const onInput = (e: Event) => {
    if (e.type === "pointermove") {
      const { screenX: x, screenY: y } = e as PointerEvent;
      if (typeof x === "number" && typeof y === "number") {
        if (lastPointer && lastPointer.x === x && lastPointer.y === y) return;
        lastPointer = { x, y };
      }
    }
    lastInput = now();
    arm();
    if (!current) update();
  };
  const onChange = () => update();

  for (const type of INPUT_EVENTS) win.addEventListener(type, onInput, { capture: true, passive: true });
  doc.addEventListener("visibilitychange", onChange);
  reduced?.addEventListener?.("change", onChange);
  current = compute();
  arm();

  return {
    lively: () => current,
    setBusy(next) {
      busy = next;
      if (!next) {
        lastInput = now();
        arm();
      }
      update();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    dispose() {
      for (const type of INPUT_EVENTS) win.removeEventListener(type, onInput, { capture: true });
      doc.removeEventListener("visibilitychange", onChange);
      reduced?.removeEventListener?.("change", onChange);
      if (timer !== null) clearTimeout(timer);
      listeners.clear();
    },
  };
}
