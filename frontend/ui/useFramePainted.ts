// Parts of a view that can come a frame after the rest: the view mounts with what it needs to
// show first, and these fill in once that frame has been painted.
import { startTransition, useEffect, useState } from "react";

/** A window hidden before it draws a frame draws none; a timer stands in. */
const HIDDEN_WINDOW_MS = 250;

/**
 * False on mount, true once the frame that shows the mount has been painted: the second
 * animation frame after it starts only when the first has been drawn. The parts then render
 * as a transition, in slices between frames, so what the first frame started (the entrance,
 * the bursts) keeps moving meanwhile.
 */
export function useFramePainted(): boolean {
  const [painted, setPainted] = useState(false);
  useEffect(() => {
    if (painted) return;
    const show = () => startTransition(() => setPainted(true));
    let inner = 0;
    const outer = requestAnimationFrame(() => {
      inner = requestAnimationFrame(show);
    });
    const timer = setTimeout(show, HIDDEN_WINDOW_MS);
    return () => {
      cancelAnimationFrame(outer);
      cancelAnimationFrame(inner);
      clearTimeout(timer);
    };
  }, [painted]);
  return painted;
}
