// Bar heights of the level meter from the latest input level.

export const BAR_WEIGHTS = [0.3, 0.6, 0.4, 0.7, 0.5] as const;
/** An amplitude at or above this shows full scale. */
export const FULL_SCALE_LEVEL = 0.0005;
export const METER_HEIGHT_PX = 16;

/** Heights in px, one per bar; `random` gives a fresh number in [0, 1) per bar. */
export function levelBarHeights(level: number | null | undefined, random: () => number = Math.random): number[] {
  const scaled = Math.min(1, (level ?? 0) / FULL_SCALE_LEVEL);
  return BAR_WEIGHTS.map((w) =>
    scaled > 0.05 ? Math.max(3, METER_HEIGHT_PX * (w + (1 - w) * scaled * (0.7 + 0.3 * random()))) : 6 * w,
  );
}
