import { useEffect, useRef } from "react";
import { createHoverDwell, type HoverDwell } from "./hoverDwell";

/** A hover dwell for a component; `apply` may change between renders. */
export function useHoverDwell<T>(apply: (value: T | null) => void): HoverDwell<T> {
  const latest = useRef(apply);
  useEffect(() => {
    latest.current = apply;
  });
  const dwell = useRef<HoverDwell<T> | null>(null);
  dwell.current ??= createHoverDwell<T>((v) => latest.current(v));
  useEffect(() => () => dwell.current?.cancel(), []);
  return dwell.current;
}
