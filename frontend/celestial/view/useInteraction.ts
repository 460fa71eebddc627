// The user-interaction flag: on while the user pans, zooms or drags, and for 2.5 s after.
import { useCallback, useEffect, useMemo, useRef } from "react";

export const INTERACTION_LINGER_MS = 2500;

export function useInteraction() {
  const holds = useRef(0);
  const lingering = useRef(false);
  // A gesture's linger on the page's timer: it lives and ends with the view, no logic runs on it.
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const clear = () => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
  };
  const linger = useCallback(() => {
    clear();
    lingering.current = true;
    timer.current = setTimeout(() => {
      timer.current = null;
      lingering.current = false;
    }, INTERACTION_LINGER_MS);
  }, []);
  useEffect(() => clear, []);

  return useMemo(
    () => ({
      active: () => holds.current > 0 || lingering.current,
      begin: () => {
        holds.current++;
        clear();
      },
      end: () => {
        holds.current = Math.max(0, holds.current - 1);
        linger();
      },
      /** One wheel step or button zoom. */
      touch: linger,
    }),
    [linger],
  );
}
