// Whether a board's saved viewport is still a place to open it at.
import type { BoardViewport } from "../../model/types";
import { READABLE_ZOOM } from "./readablePlacement";
import { showsAll, type Box } from "./visibleArea";

/** A viewport the user put there; one saved before this was known counts so when follow mode was off. */
export const chosenByUser = (v: BoardViewport): boolean => v.chosenByUser ?? v.followMode === false;

/**
 * A saved viewport is kept when it shows at least one of the board's node boxes whole in the
 * uncovered canvas `area` (an empty board keeps any). The origin at the top-left corner at
 * zoom 1 is what boards were given before a canvas had placed them, never a place a user
 * chose, and counts as none. One the program placed so small that the labels cannot be read
 * is placed again; one the user chose is kept at any zoom.
 */
export function keepsSavedViewport(saved: BoardViewport | undefined, boxes: readonly Box[], area: Box | null): saved is BoardViewport {
  if (!saved) return false;
  if (saved.x === 0 && saved.y === 0 && saved.zoom === 1) return false;
  if (boxes.length === 0 || !area) return true;
  if (!chosenByUser(saved) && saved.zoom < READABLE_ZOOM) return false;
  return boxes.some((b) => showsAll([b], saved, area));
}
