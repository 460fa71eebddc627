// Viewport moves the canvas makes itself: while one runs, a move does not end follow mode.
import { useCallback, useEffect, useRef } from "react";
import type { Node, ReactFlowInstance } from "@xyflow/react";

export interface ProgrammaticMoves {
  /** True while a move of the canvas's own is under way. */
  active: { current: boolean };
  /** Marks the next `ms` milliseconds as the canvas's own. */
  mark: (ms: number) => void;
  centerOn: (x: number, y: number, duration: number, zoom?: number) => void;
}

export function useProgrammaticMoves(flow: ReactFlowInstance<Node>): ProgrammaticMoves {
  const active = useRef(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const mark = useCallback((ms: number) => {
    active.current = true;
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => {
      active.current = false;
      timer.current = null;
    }, ms);
  }, []);

  const centerOn = useCallback(
    (x: number, y: number, duration: number, zoom?: number) => {
      mark(duration + 150);
      void flow.setCenter(x, y, { zoom: zoom ?? flow.getZoom(), duration });
    },
    [flow, mark],
  );

  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );

  return { active, mark, centerOn };
}
