// Wormholes: links between like-named planets and suns of different systems.
import { jaccardSimilarity } from "./labels";
import type { Wormhole } from "../model/celestialTypes";
import { bodiesOf, type Universe } from "./universe";

export const WORMHOLE_MIN_SIMILARITY = 0.25;

/** Every pair of systems in creation order, every planet or sun pair with similarity of 0.25 or more. */
export function computeWormholes(u: Universe): Wormhole[] {
  const systems = Array.from(u.systems.values());
  if (systems.length < 2) return [];
  const members = systems.map((s) => bodiesOf(u, s.id, ["planet", "sun"]));
  const out: Wormhole[] = [];
  for (let i = 0; i < systems.length; i++) {
    for (let j = i + 1; j < systems.length; j++) {
      for (const p of members[i]) {
        for (const q of members[j]) {
          const strength = jaccardSimilarity(p.label, q.label);
          if (strength < WORMHOLE_MIN_SIMILARITY) continue;
          out.push({
            id: `wh-${p.id}-${q.id}`,
            fromSystemId: systems[i].id,
            toSystemId: systems[j].id,
            fromBodyId: p.id,
            toBodyId: q.id,
            strength,
          });
        }
      }
    }
  }
  return out;
}
