import { useEffect, useState } from "react";

/**
 * True two frames after `landed` (start-up is through and the view it landed on has drawn):
 * starting the WebGL background takes longer than drawing that view, so it comes after.
 * Once on it stays on.
 */
export function useBackgroundAfterFirstFrame(landed: boolean): boolean {
  const [on, setOn] = useState(false);
  useEffect(() => {
    if (!landed || on) return;
    let frame = requestAnimationFrame(() => {
      frame = requestAnimationFrame(() => setOn(true));
    });
    return () => cancelAnimationFrame(frame);
  }, [landed, on]);
  return on;
}
