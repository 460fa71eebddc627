import { useEffect, useRef } from "react";
import { createAmbientMotion, STILL_CLASS, type AmbientMotion } from "./ambientMotion";

/** Puts the still class on the root element whenever the ambient loops must rest. */
export function useAmbientMotion(busy: boolean): void {
  const motion = useRef<AmbientMotion | null>(null);

  useEffect(() => {
    const m = createAmbientMotion(window);
    motion.current = m;
    const root = document.documentElement;
    const apply = (lively: boolean) => root.classList.toggle(STILL_CLASS, !lively);
    apply(m.lively());
    const off = m.subscribe(apply);
    return () => {
      off();
      m.dispose();
      motion.current = null;
      root.classList.remove(STILL_CLASS);
    };
  }, []);

  useEffect(() => {
    motion.current?.setBusy(busy);
  }, [busy]);
}
