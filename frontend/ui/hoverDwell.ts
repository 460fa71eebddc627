// What the pointer rests on, told once it has rested there a moment. A pointer swept across a
// board passes dozens of nodes a second and stays on each for a few moves; each hover it
// reported would highlight edges, a log entry and their nodes again, a render of the whole
// board for a frame nobody sees, and the moves that arrive meanwhile are dropped. CSS hover
// feedback stays immediate.

/** How long the pointer stays still on an element before its hover is told. */
export const HOVER_DWELL_MS = 90;

export interface HoverDwell<T> {
  /** The pointer is now over `value` (null: over nothing). */
  set(value: T | null): void;
  /** The pointer moved: a change not told yet waits for it to rest again. */
  moved(): void;
  /** Forgets a pending change. */
  cancel(): void;
}

/**
 * Calls `apply` with the hovered value once the pointer has stood still over it for
 * `delayMs`, and only when it differs from the value applied last.
 */
export function createHoverDwell<T>(apply: (value: T | null) => void, delayMs = HOVER_DWELL_MS): HoverDwell<T> {
  let applied: T | null = null;
  let pending: { value: T | null } | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const cancel = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    pending = null;
  };
  const wait = () => {
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(() => {
      const value = pending ? pending.value : applied;
      timer = null;
      pending = null;
      applied = value;
      apply(value);
    }, delayMs);
  };
  return {
    set(value) {
      cancel();
      if (value === applied) return;
      pending = { value };
      wait();
    },
    moved() {
      if (pending) wait();
    },
    cancel,
  };
}
