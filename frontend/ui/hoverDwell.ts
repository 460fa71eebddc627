// What the pointer rests on, told once it has rested there a moment. A pointer swept across a
// board passes dozens of nodes a second; each hover it reported would highlight edges, a log
// entry and their nodes again, for a frame nobody sees. CSS hover feedback stays immediate.

/** How long the pointer stays on an element before its hover is told. */
export const HOVER_DWELL_MS = 90;

export interface HoverDwell<T> {
  /** The pointer is now over `value` (null: over nothing). */
  set(value: T | null): void;
  /** Forgets a pending change. */
  cancel(): void;
}

/**
 * Calls `apply` with the hovered value once it has stood for `delayMs`, and only when it
 * differs from the value applied last.
 */
export function createHoverDwell<T>(apply: (value: T | null) => void, delayMs = HOVER_DWELL_MS): HoverDwell<T> {
  let applied: T | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const cancel = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  return {
    set(value) {
      cancel();
      if (value === applied) return;
      timer = setTimeout(() => {
        timer = null;
        applied = value;
        apply(value);
      }, delayMs);
    },
    cancel,
  };
}
