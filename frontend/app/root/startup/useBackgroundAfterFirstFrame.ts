import { useEffect, useState } from "react";

/**
 * True once the view start-up landed on (`landed`) has drawn its first frame and the frame after
 * it has begun: starting the WebGL background takes longer than drawing that view, so it comes
 * after, in a task of its own, where no frame's callbacks wait on it. Once on it stays on.
 */
export function useBackgroundAfterFirstFrame(landed: boolean): boolean {
  const [on, setOn] = useState(false);
  useEffect(() => {
    if (!landed || on) return;
    let timer: ReturnType<typeof setTimeout> | null = null;
    let frame = requestAnimationFrame(() => {
      frame = requestAnimationFrame(() => {
        timer = setTimeout(() => setOn(true), 0);
      });
    });
    return () => {
      cancelAnimationFrame(frame);
      if (timer !== null) clearTimeout(timer);
    };
  }, [landed, on]);
  return on;
}
