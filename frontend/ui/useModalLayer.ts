// Modal dialogs share the window: one shows at a time (the latest opened, a higher rank above
// any lower one), the keyboard moves into it when it opens, Tab stays inside it, and focus goes
// back where it was when it closes; Escape belongs to the top layer alone. The open layers are marked on their elements, so the page
// holds no list of its own.
import { useEffect, useRef, type RefObject } from "react";

const ORDER = "data-tvo-modal";
const RANK = "data-tvo-modal-rank";
/** A layer another one covers: not drawn and out of reach of the keyboard and the pointer. */
export const COVERED_CLASS = "tvo-modal-covered";

const FOCUSABLE = [
  "a[href]",
  // A disclosure's summary takes focus without being a control of its own.
  "details > summary:first-of-type",
  "button:not([disabled])",
  "input:not([disabled]):not([type=hidden])",
  "select:not([disabled])",
  "textarea:not([disabled])",
  "[tabindex]:not([tabindex='-1'])",
  "[contenteditable='true']",
].join(",");

function openLayers(): HTMLElement[] {
  const key = (el: HTMLElement) => [Number(el.getAttribute(RANK)) || 0, Number(el.getAttribute(ORDER)) || 0];
  return [...document.querySelectorAll<HTMLElement>(`[${ORDER}]`)].sort((a, b) => {
    const [ra, oa] = key(a);
    const [rb, ob] = key(b);
    return ra - rb || oa - ob;
  });
}

function topLayer(): HTMLElement | undefined {
  return openLayers().at(-1);
}

/** Shows the top layer only. */
function restack(): void {
  const layers = openLayers();
  layers.forEach((el, i) => {
    const covered = i < layers.length - 1;
    el.classList.toggle(COVERED_CLASS, covered);
    el.inert = covered;
  });
}

/** The controls Tab reaches inside `root`, in order. */
export function tabStops(root: HTMLElement): HTMLElement[] {
  // A summary without a tabindex of its own takes focus whatever its tabIndex reads.
  const reachable = (el: HTMLElement) => el.tabIndex >= 0 || (el.localName === "summary" && !el.hasAttribute("tabindex"));
  // An inert part (controls not in use yet) takes no focus.
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((el) => reachable(el) && !el.closest("[inert]") && (el.checkVisibility?.() ?? true));
}

function focusInto(root: HTMLElement): void {
  const target = tabStops(root)[0] ?? root.querySelector<HTMLElement>("[role=dialog],[role=alertdialog]") ?? root;
  target.focus({ preventScroll: true });
}

/** Tab, and Shift+Tab as WebKitGTK reports it: key "Unidentified" on the Tab key's code. */
const isTabKey = (e: KeyboardEvent) => e.key === "Tab" || (e.key === "Unidentified" && e.code === "Tab");

/** The stop Tab moves to from `at`, in document order both ways, wrapping at either end. */
export function nextStop(stops: HTMLElement[], at: Element | null, back: boolean): HTMLElement | undefined {
  if (stops.length === 0) return undefined;
  const i = at instanceof HTMLElement ? stops.indexOf(at) : -1;
  if (i >= 0) return stops[(i + (back ? stops.length - 1 : 1)) % stops.length];
  // Focus on something that is no stop (the dialog itself, a disabled control): the stop beside it.
  if (at instanceof Node) {
    const after = stops.findIndex((el) => at.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_FOLLOWING);
    if (back) return stops[(after < 0 ? stops.length : after) - 1] ?? stops[stops.length - 1];
    if (after >= 0) return stops[after];
  }
  return back ? stops[stops.length - 1] : stops[0];
}

/** Tab and Shift+Tab go through the layer's controls in document order and never leave it. */
function trapTab(root: HTMLElement, e: KeyboardEvent): void {
  e.preventDefault();
  const at = document.activeElement;
  const next = nextStop(tabStops(root), at instanceof HTMLElement && root.contains(at) ? at : null, e.shiftKey);
  if (next) next.focus();
  else focusInto(root);
}

/**
 * Makes the element behind `ref` (a dialog's backdrop, holding the dialog) a modal layer while
 * the component is mounted. `rank` puts a layer above every layer of a lower rank, whenever
 * it opened. `onEscape` closes the layer when Escape is pressed while it is on top.
 */
export function useModalLayer(ref: RefObject<HTMLElement | null>, rank = 0, onEscape?: () => void): void {
  const escape = useRef(onEscape);
  escape.current = onEscape;
  useEffect(() => {
    const root = ref.current;
    if (!root) return;
    const returnTo = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const order = Math.max(0, ...openLayers().map((el) => Number(el.getAttribute(ORDER)) || 0)) + 1;
    root.setAttribute(ORDER, String(order));
    root.setAttribute(RANK, String(rank));
    restack();
    if (topLayer() === root && !root.contains(document.activeElement)) focusInto(root);

    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented || topLayer() !== root) return;
      if (isTabKey(e)) trapTab(root, e);
      else if (e.key === "Escape" && !e.isComposing && escape.current) {
        // Only this layer closes: the ones it covers never see the key.
        e.preventDefault();
        e.stopImmediatePropagation();
        escape.current();
      }
    };
    document.addEventListener("keydown", onKey, true);
    return () => {
      document.removeEventListener("keydown", onKey, true);
      root.removeAttribute(ORDER);
      root.removeAttribute(RANK);
      root.classList.remove(COVERED_CLASS);
      restack();
      const top = topLayer();
      if (returnTo?.isConnected && (!top || top.contains(returnTo))) returnTo.focus({ preventScroll: true });
      else if (top) focusInto(top);
    };
  }, [ref, rank]);
}
