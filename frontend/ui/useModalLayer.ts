// Modal dialogs share the window: one shows at a time (the latest opened, a higher rank above
// any lower one), the keyboard moves into it when it opens, Tab stays inside it, and focus goes
// back where it was when it closes. The open layers are marked on their elements, so the page
// holds no list of its own.
import { useEffect, type RefObject } from "react";

const ORDER = "data-tvo-modal";
const RANK = "data-tvo-modal-rank";
/** A layer another one covers: not drawn and out of reach of the keyboard and the pointer. */
export const COVERED_CLASS = "tvo-modal-covered";

const FOCUSABLE = [
  "a[href]",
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
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((el) => el.tabIndex >= 0 && (el.checkVisibility?.() ?? true));
}

function focusInto(root: HTMLElement): void {
  const target = tabStops(root)[0] ?? root.querySelector<HTMLElement>("[role=dialog],[role=alertdialog]") ?? root;
  target.focus({ preventScroll: true });
}

/** Tab, and Shift+Tab as WebKitGTK reports it: key "Unidentified" on the Tab key's code. */
const isTabKey = (e: KeyboardEvent) => e.key === "Tab" || (e.key === "Unidentified" && e.code === "Tab");

/** Keeps Tab and Shift+Tab cycling through the layer's controls. */
function trapTab(root: HTMLElement, e: KeyboardEvent): void {
  const stops = tabStops(root);
  const at = document.activeElement;
  if (stops.length === 0) {
    e.preventDefault();
    focusInto(root);
    return;
  }
  const first = stops[0];
  const last = stops[stops.length - 1];
  const inside = at instanceof HTMLElement && root.contains(at);
  let next: HTMLElement | null = null;
  if (!inside) next = e.shiftKey ? last : first;
  else if (e.shiftKey && (at === first || !stops.includes(at))) next = last;
  else if (!e.shiftKey && (at === last || !stops.includes(at))) next = first;
  if (next) {
    e.preventDefault();
    next.focus();
  }
}

/**
 * Makes the element behind `ref` (a dialog's backdrop, holding the dialog) a modal layer while
 * the component is mounted. `rank` puts a layer above every layer of a lower rank, whenever
 * it opened.
 */
export function useModalLayer(ref: RefObject<HTMLElement | null>, rank = 0): void {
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
      if (isTabKey(e) && !e.defaultPrevented && topLayer() === root) trapTab(root, e);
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
