// The views the page's entry drew give way to the root: a drawn board goes when the root shows
// something else, and a press held on a drawn view is made again on the root's own view.
import { useEffect, useLayoutEffect, useRef, type RefObject } from "react";
import { dropFirstBoard } from "../../../graph/canvas/firstFrame";
import { pressAgain, type HeldPress } from "./heldPress";

/**
 * `graphShown`: the root shows a graph board (whose canvas takes the drawn board's place);
 * `view`: the root's own view; `pressed`: ends the hold of a drawn view on presses, giving the
 * last press it held.
 */
export function useDrawnViewHandover(ready: boolean, graphShown: boolean, view: RefObject<HTMLElement | null>, pressed?: () => HeldPress | null): void {
  const held = useRef<HeldPress | null>(null);
  useLayoutEffect(() => {
    if (!ready) return;
    held.current ??= pressed?.() ?? null;
    if (!graphShown) dropFirstBoard();
  }, [ready, graphShown, pressed]);
  useEffect(() => {
    const press = held.current;
    held.current = null;
    if (ready && press && view.current) pressAgain(view.current, press);
  }, [ready, view]);
}
