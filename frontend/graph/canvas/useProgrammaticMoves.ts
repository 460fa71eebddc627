// Viewport moves the canvas makes itself: while one runs, a move does not end follow mode.
// They frame what they show inside the part of the canvas nothing covers.
import { useCallback, useEffect, useRef } from "react";
import type { Node, ReactFlowInstance } from "@xyflow/react";
import { centredViewport, fitViewport, type Box, type Viewport } from "./visibleArea";

export const MIN_ZOOM = 0.12;
export const MAX_ZOOM = 2.5;

export interface FitOptions {
  padding: number;
  duration: number;
  minZoom?: number;
  maxZoom?: number;
}

export interface ProgrammaticMoves {
  /** True while a move of the canvas's own is under way. */
  active: { current: boolean };
  /** Marks the next `ms` milliseconds as the canvas's own. */
  mark: (ms: number) => void;
  centerOn: (x: number, y: number, duration: number, zoom?: number) => void;
  /** Shows the graph box `bounds` as large as fits in the uncovered part of the canvas. */
  fit: (bounds: Box, o: FitOptions) => void;
  /** The uncovered part of the canvas in its pixels, null before it has a size. */
  area: () => Box | null;
  /** The viewport a move of the canvas's own is still heading for, else null. */
  heading: () => Viewport | null;
  /** Moves to `v` over `duration` ms as a move of the canvas's own. */
  place: (v: Viewport, duration: number) => void;
  /** Whether the viewport stands where the user put it (a pan, a zoom), not where the program did. */
  chosenByUser: { current: boolean };
}

export function useProgrammaticMoves(flow: ReactFlowInstance<Node>, area: () => Box | null): ProgrammaticMoves {
  const active = useRef(false);
  const chosenByUser = useRef(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const mark = useCallback((ms: number) => {
    active.current = true;
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => {
      active.current = false;
      timer.current = null;
    }, ms);
  }, []);

  // A snapshot taken during an animated move keeps where it ends, not a frame on the way.
  const target = useRef<{ v: Viewport; until: number } | null>(null);
  const heading = useCallback(() => (target.current && performance.now() < target.current.until ? target.current.v : null), []);
  const go = useCallback(
    (v: Viewport, duration: number) => {
      chosenByUser.current = false;
      target.current = duration > 0 ? { v, until: performance.now() + duration + 50 } : null;
      void flow.setViewport(v, duration > 0 ? { duration } : undefined);
    },
    [flow],
  );

  const centerOn = useCallback(
    (x: number, y: number, duration: number, zoom?: number) => {
      mark(duration + 150);
      const z = zoom ?? flow.getZoom();
      const box = area();
      if (box) go(centredViewport({ x, y }, box, z), duration);
      else {
        chosenByUser.current = false;
        target.current = null;
        void flow.setCenter(x, y, { zoom: z, duration });
      }
    },
    [flow, mark, area, go],
  );

  const fit = useCallback(
    (bounds: Box, o: FitOptions) => {
      const box = area();
      if (!box) return;
      go(fitViewport(bounds, box, o.padding, o.minZoom ?? MIN_ZOOM, o.maxZoom ?? MAX_ZOOM), o.duration);
    },
    [area, go],
  );

  const place = useCallback(
    (v: Viewport, duration: number) => {
      mark(duration + 150);
      go(v, duration);
    },
    [mark, go],
  );

  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );

  return { active, mark, centerOn, fit, area, heading, place, chosenByUser };
}
