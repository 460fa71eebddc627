/** Modifier shortcuts: ⌘ on macOS, Ctrl elsewhere. */
export const isMac = typeof navigator !== "undefined" && /Mac|iPhone|iPad/.test(navigator.platform || navigator.userAgent);

/** A key hint such as "⌘K" / "Ctrl+K"; `shift` adds ⇧ / Shift+. */
export function modHint(key: string, shift = false): string {
  return isMac ? `⌘${shift ? "⇧" : ""}${key}` : `Ctrl+${shift ? "Shift+" : ""}${key}`;
}
