/** The primary modifier for key handling: Meta on macOS, Ctrl elsewhere. */
export const isMac = typeof navigator !== "undefined" && /Mac|iPhone|iPad/.test(navigator.platform || navigator.userAgent);

/** A key hint as this build's users press it: "Ctrl+K"; `shift` adds "Shift+". */
export function modHint(key: string, shift = false): string {
  return `Ctrl+${shift ? "Shift+" : ""}${key}`;
}
