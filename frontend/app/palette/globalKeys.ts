// The window-wide shortcuts: which key does what, and when typing wins.
import { isMac } from "../../ui/modKey";

export type GlobalKeyAction =
  | "undo"
  | "redo"
  | "tool-select"
  | "tool-hand"
  | "toggle-tuning"
  | "toggle-palette"
  | "toggle-settings"
  | "toggle-pip"
  | "toggle-shortcuts"
  | "close-tab"
  | "new-board"
  | "export-json";

/** Text fields, selects, editable elements and anything inside the minutes editor. */
export function isTypingTarget(target: EventTarget | null): boolean {
  if (!target || typeof (target as Element).tagName !== "string") return false;
  const el = target as HTMLElement;
  const tag = el.tagName.toLowerCase();
  if (tag === "textarea" || tag === "select") return true;
  if (tag === "input") {
    const type = ((el as HTMLInputElement).type || "text").toLowerCase();
    return !["button", "checkbox", "radio", "range", "submit", "reset", "color", "file", "image"].includes(type);
  }
  if (el.isContentEditable || el.getAttribute?.("contenteditable") === "true") return true;
  return !!el.closest?.(".cm-editor");
}

export interface KeyLike {
  key: string;
  metaKey: boolean;
  ctrlKey: boolean;
  shiftKey: boolean;
  altKey?: boolean;
  isComposing?: boolean;
  keyCode?: number;
  target: EventTarget | null;
}

/**
 * What a key press asks for. Undo/redo and the letter keys leave typing targets
 * alone, letter keys also an input method's composition; the other modifier
 * shortcuts always apply. `mac` picks Meta or, elsewhere, Ctrl as the primary modifier.
 */
export function globalKeyAction(e: KeyLike, mac: boolean = isMac): GlobalKeyAction | null {
  const typing = isTypingTarget(e.target);
  const composing = !!e.isComposing || e.keyCode === 229;
  const anyMod = e.metaKey || e.ctrlKey;
  const primary = mac ? e.metaKey : e.ctrlKey;
  const key = e.key.length === 1 ? e.key.toLowerCase() : e.key;

  if (anyMod && key === "z") {
    if (typing) return null;
    return e.shiftKey ? "redo" : "undo";
  }
  if (anyMod && key === "k") return "toggle-palette";
  if (anyMod && key === ",") return "toggle-settings";
  if (anyMod && e.shiftKey && key === "p") return "toggle-pip";
  if (primary && !e.shiftKey && key === "w") return "close-tab";
  if (primary && !e.shiftKey && key === "t") return "new-board";
  if (primary && !e.shiftKey && key === "e") return "export-json";
  if (anyMod || e.altKey || typing || composing) return null;
  if (e.key === "?") return "toggle-shortcuts";
  if (e.shiftKey && key === "d") return "toggle-tuning";
  if (key === "v") return "tool-select";
  if (key === "h") return "tool-hand";
  return null;
}

const NO_DEFAULT: ReadonlySet<GlobalKeyAction> = new Set([
  "undo",
  "redo",
  "toggle-palette",
  "toggle-settings",
  "toggle-pip",
  "close-tab",
  "new-board",
  "export-json",
]);

/** Installs the window listener; the handler is read at each press so it may change. */
export function installGlobalKeys(handler: () => (action: GlobalKeyAction) => void): () => void {
  const onKey = (e: KeyboardEvent) => {
    const action = globalKeyAction(e);
    if (!action) return;
    if (NO_DEFAULT.has(action)) e.preventDefault();
    handler()(action);
  };
  window.addEventListener("keydown", onKey);
  return () => window.removeEventListener("keydown", onKey);
}
