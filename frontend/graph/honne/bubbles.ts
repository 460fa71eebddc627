// Where a quip's bubble floats, how long it lives and how many may float at once.
import type { HonneQuip } from "./quipFeed";

export interface HonneBubbleRecord extends HonneQuip {
  /** Percent of the board area. */
  top: number;
  left: number;
  tiltDeg: number;
  scale: number;
  /** Solo mode at the time the quip arrived: it fixes size, lifetime and the limit. */
  solo: boolean;
  lifetimeMs: number;
}

export const BUBBLE_LIFETIME_MS = 6000;
export const SOLO_BUBBLE_LIFETIME_MS = 8500;
export const MAX_BUBBLES = 4;
export const SOLO_MAX_BUBBLES = 7;

export function makeBubble(quip: HonneQuip, solo: boolean, random: () => number = Math.random): HonneBubbleRecord {
  const r1 = random();
  const r2 = random();
  const r3 = random();
  const r4 = random();
  return {
    ...quip,
    top: solo ? 14 + 66 * r1 : 18 + 50 * r1,
    left: solo ? 10 + 78 * r2 : 14 + 68 * r2,
    tiltDeg: 10 * r3 - 5,
    scale: solo ? 1.1 + 0.5 * r4 : 1,
    solo,
    lifetimeMs: solo ? SOLO_BUBBLE_LIFETIME_MS : BUBBLE_LIFETIME_MS,
  };
}

/** The list with the bubble appended and the oldest dropped beyond the mode's limit. */
export function withBubble(list: readonly HonneBubbleRecord[], bubble: HonneBubbleRecord): HonneBubbleRecord[] {
  const max = bubble.solo ? SOLO_MAX_BUBBLES : MAX_BUBBLES;
  return [...list, bubble].slice(-max);
}
