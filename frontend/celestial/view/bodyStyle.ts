// How a planet or sun element looks at a zoom: its size and its label's size.
import type { CelestialBody } from "../../model/celestialTypes";

export const PLANET_LABEL_MIN_ZOOM = 0.5;

/** The label's size in px, or null when it is hidden. */
export function labelSize(type: CelestialBody["type"], zoom: number): number | null {
  if (type === "sun") return Math.max(9, 13 * zoom);
  if (zoom < PLANET_LABEL_MIN_ZOOM) return null;
  return Math.max(10, 11 * zoom);
}

/** Bodies outside the active system are drawn dimmer. */
export function isDimmed(body: CelestialBody, lastSystemId: string | null): boolean {
  return lastSystemId !== null && body.solarSystemId !== lastSystemId;
}

export function bodyTitle(body: Pick<CelestialBody, "label" | "pinned">): string {
  return body.pinned ? `${body.label}（固定中）` : body.label;
}
