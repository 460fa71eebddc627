// Tako at a given size, loaded with its own chunk.
import { memo, Suspense } from "react";
import type { MascotExpression } from "./mascot/mascotTexts";
import { preloadableLazy } from "./preloadableLazy";

/** Tako's code; loaded ahead where a drawn Tako is taken over. */
export const TakoMascot = preloadableLazy(() => import("./mascot/TakoMascot"));

// Memoised: a parent's render must not reach a figure still waiting for its code.
export const MascotFigure = memo(function MascotFigure({ size, expression = "idle" }: { size: number; expression?: MascotExpression }) {
  return (
    <Suspense fallback={<div style={{ width: size, height: size * 0.8125 }} />}>
      <TakoMascot expression={expression} size={size} />
    </Suspense>
  );
});
