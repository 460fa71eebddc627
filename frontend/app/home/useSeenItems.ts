// The home view draws a board's card only once it has come near the visible part of the view;
// until then a slot of the card's size holds its place (so the layout, the scroll height and the
// rubber band stay as they are), and a vault of hundreds of boards opens as fast as one of a few.
import { useEffect, useState, type RefObject } from "react";

/** Cards drawn at once, before the view has been measured: more than a window shows. */
export const FIRST_CARDS = 24;
/** How far outside the visible part a slot is already drawn. */
const AHEAD = "600px 0px";

/** Ids of the slots (elements with `data-board-slot`) inside `root` that have come into view. */
export function useSeenItems(root: RefObject<HTMLElement | null>, slotsKey: unknown): ReadonlySet<string> {
  const [seen, setSeen] = useState<ReadonlySet<string>>(() => new Set());
  useEffect(() => {
    const el = root.current;
    if (!el || typeof IntersectionObserver === "undefined") return;
    const io = new IntersectionObserver(
      (entries) => {
        const ids = entries.filter((e) => e.isIntersecting).map((e) => (e.target as HTMLElement).dataset.boardSlot!);
        if (ids.length === 0) return;
        setSeen((prev) => {
          const next = new Set(prev);
          for (const id of ids) next.add(id);
          return next;
        });
      },
      { root: el, rootMargin: AHEAD },
    );
    for (const slot of el.querySelectorAll<HTMLElement>("[data-board-slot]")) io.observe(slot);
    return () => io.disconnect();
  }, [root, slotsKey]);
  return seen;
}
