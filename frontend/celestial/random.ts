// Random numbers for the simulation: the page uses Math.random, tests a seeded source.

export type RandomSource = () => number;

/** A uniform number in [min, max). */
export function between(random: RandomSource, min: number, max: number): number {
  return min + (max - min) * random();
}

/** A repeatable uniform source in [0, 1) (mulberry32). */
export function seededRandom(seed: number): RandomSource {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
