import { useEffect, useRef } from "react";
import { createHoverDwell, type HoverDwell } from "./hoverDwell";

/** A hover dwell for a component; `apply` may change between renders. Pointer moves anywhere
 *  in the window hold a pending change back until the pointer rests. */
export function useHoverDwell<T>(apply: (value: T | null) => void): HoverDwell<T> {
  const latest = useRef(apply);
  useEffect(() => {
    latest.current = apply;
  });
  const dwell = useRef<HoverDwell<T> | null>(null);
  dwell.current ??= createHoverDwell<T>((v) => latest.current(v));
  useEffect(() => {
    const d = dwell.current;
    // WebKit also sends a move without movement when the page changes under a resting pointer.
    let last = { x: NaN, y: NaN };
    const onMove = (e: PointerEvent) => {
      if (e.screenX === last.x && e.screenY === last.y) return;
      last = { x: e.screenX, y: e.screenY };
      d?.moved();
    };
    window.addEventListener("pointermove", onMove, { passive: true, capture: true });
    return () => {
      window.removeEventListener("pointermove", onMove, { capture: true });
      d?.cancel();
    };
  }, []);
  return dwell.current;
}
