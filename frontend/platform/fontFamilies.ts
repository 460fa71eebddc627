// The font families installed on this machine, as the shell lists them at document start.

declare global {
  interface Window {
    __TESSIVO_FONT_FAMILIES__?: readonly string[];
  }
}

/** The installed families, lower-cased; null outside the shell (a browser, the tests). */
export function installedFontFamilies(): ReadonlySet<string> | null {
  const families = typeof window !== "undefined" ? window.__TESSIVO_FONT_FAMILIES__ : undefined;
  if (!Array.isArray(families)) return null;
  return new Set(families.map((f: string) => f.toLowerCase()));
}
