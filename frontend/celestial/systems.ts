// Which solar system a statement belongs to, and where a new one is placed.
import { jaccardSimilarity } from "./labels";
import type { SolarSystem } from "../model/celestialTypes";
import { bodiesOf, type Universe } from "./universe";

export const NEW_SYSTEM_BELOW = 0.05;
const GOLDEN_ANGLE = 2.399963;
const SYSTEM_SPACING = 280;

export type SystemChoice = { kind: "existing"; system: SolarSystem } | { kind: "new"; centerX: number; centerY: number };

/** The centre of the n-th system (from 0): a golden-angle spiral round the origin. */
export function systemCentre(n: number): { x: number; y: number } {
  const angle = GOLDEN_ANGLE * n;
  const distance = SYSTEM_SPACING * Math.sqrt(n + 1);
  return { x: distance * Math.cos(angle), y: distance * Math.sin(angle) };
}

/**
 * An empty system at once; else the one whose planets, suns or moons are most like `key`
 * (the earlier on ties); a new system when even the best is below 0.05.
 * Without any system the caller makes the default one at (0, 0).
 */
export function chooseSystem(u: Universe, key: string): SystemChoice {
  let best: SolarSystem | null = null;
  let bestScore = -1;
  for (const system of u.systems.values()) {
    const members = bodiesOf(u, system.id, ["planet", "sun", "moon"]);
    if (members.length === 0) return { kind: "existing", system };
    let score = 0;
    for (const m of members) score = Math.max(score, jaccardSimilarity(key, m.label));
    if (score > bestScore) {
      best = system;
      bestScore = score;
    }
  }
  if (best && bestScore >= NEW_SYSTEM_BELOW) return { kind: "existing", system: best };
  const c = systemCentre(u.systems.size);
  return { kind: "new", centerX: c.x, centerY: c.y };
}
