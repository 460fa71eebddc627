// Texts of the minutes header.
import { dottedDate } from "../model/dates";
import type { FormatterState } from "./minutesFormatter";

/** Local date as 2026.12.14. */
export const boardDate = dottedDate;

/** Seconds as m:ss, minutes without a leading zero. */
export function recordingTime(seconds: number): string {
  // A length of time, not a time of day: the date formats would wrap the minutes at 60.
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;
}

export function characterCount(markdown: string): string {
  return `${markdown.length.toLocaleString("en-US")}字`;
}

export const STATE_LABELS: Partial<Record<FormatterState, string>> = {
  running: "整形中",
  reviewing: "全体を見直し中",
  polishing: "最終仕上げ中",
};

/** The new name for a rename, or null when it keeps the old one. */
export function renamedTo(input: string, current: string): string | null {
  const name = input.trim();
  return name !== "" && name !== current ? name : null;
}
