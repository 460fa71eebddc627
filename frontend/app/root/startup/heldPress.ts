// A press on a view the page's entry drew before the root answers input (the empty home view,
// a restored graph board): which control it was, so that the root's own control of the same
// name is pressed once the root is up. A press on the drawn view is thus late, never lost.

const CONTROL = "button, a[href], input, select, textarea, [role='button'], [role='tab'], [role='menuitem']";

/** The control pressed: its name, and which of the controls of that name in the view. */
export interface HeldPress {
  key: string;
  index: number;
}

/** A control's name as a user tells it from its neighbours; the drawn view and the root's own
 *  elements give the same name to the same control. */
function keyOf(el: Element): string {
  const name = el.getAttribute("aria-label") || el.getAttribute("title") || (el.textContent ?? "").trim();
  return `${el.tagName}|${el.getAttribute("role") ?? ""}|${name}`;
}

const namedIn = (scope: ParentNode, key: string) => [...scope.querySelectorAll(CONTROL)].filter((c) => keyOf(c) === key);

/** The control in `scope` that `target` (what the pointer hit: often an icon inside it) belongs to. */
export function pressOf(scope: HTMLElement, target: EventTarget | null): HeldPress | null {
  const el = target instanceof Element ? target.closest(CONTROL) : null;
  if (!el || !scope.contains(el)) return null;
  const key = keyOf(el);
  return { key, index: namedIn(scope, key).indexOf(el) };
}

/** Presses the control of `press` in `scope`; false when the view there has none. */
export function pressAgain(scope: ParentNode, press: HeldPress): boolean {
  const el = namedIn(scope, press.key)[press.index];
  if (!(el instanceof HTMLElement) || (el as HTMLButtonElement).disabled) return false;
  el.click();
  return true;
}

/** Holds the clicks on `scope` from now on; `release` ends the hold and gives the last one held. */
export function holdPresses(scope: HTMLElement): { release(): HeldPress | null } {
  let held: HeldPress | null = null;
  const hold = (e: MouseEvent) => {
    e.stopPropagation();
    e.preventDefault();
    held = pressOf(scope, e.target) ?? held;
  };
  scope.addEventListener("click", hold, true);
  return {
    release() {
      scope.removeEventListener("click", hold, true);
      const last = held;
      held = null;
      return last;
    },
  };
}
