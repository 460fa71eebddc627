import { useEffect, useState } from "react";

/** True two frames after `ready`: starting the WebGL background takes longer than drawing the workspace's first frame. */
export function useBackgroundAfterFirstFrame(ready: boolean): boolean {
  const [on, setOn] = useState(false);
  useEffect(() => {
    if (!ready) return;
    let frame = requestAnimationFrame(() => {
      frame = requestAnimationFrame(() => setOn(true));
    });
    return () => cancelAnimationFrame(frame);
  }, [ready]);
  return on;
}
