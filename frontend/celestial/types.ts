// The celestial board's saved state. Its owner fills in the body records; the
// stores and the vault carry it as it is.
export interface CelestialState {
  bodies: unknown[];
  solarSystems: unknown[];
  wormholes: unknown[];
  camera: unknown;
  [key: string]: unknown;
}
