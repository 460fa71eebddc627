// Local dates and times as the views write them, from the engine's own date formats.

// Made on first use: each loads its locale's data, which a start-up that shows no date does not need.
let formats: { day: Intl.DateTimeFormat; clock: Intl.DateTimeFormat } | null = null;
function dateFormats() {
  return (formats ??= {
    day: new Intl.DateTimeFormat("ja-JP", { year: "numeric", month: "2-digit", day: "2-digit" }),
    clock: new Intl.DateTimeFormat("ja-JP", { hour: "2-digit", minute: "2-digit", hourCycle: "h23" }),
  });
}

/** The named parts of a formatted time: the separators are this module's, not the locale's. */
function partsOf(format: Intl.DateTimeFormat, ms: number): Partial<Record<Intl.DateTimeFormatPartTypes, string>> {
  return Object.fromEntries(format.formatToParts(ms).map((p) => [p.type, p.value]));
}

/** The local date as 2026.12.14. */
export function dottedDate(ms: number): string {
  const { year, month, day } = partsOf(dateFormats().day, ms);
  return `${year}.${month}.${day}`;
}

/** The local time of day as 09:05, hours 00 to 23. */
export function clockTime(ms: number): string {
  const { hour, minute } = partsOf(dateFormats().clock, ms);
  return `${hour}:${minute}`;
}
