// Tako at a given size, loaded with its own chunk.
import { lazy, Suspense } from "react";
import type { MascotExpression } from "./mascot/mascotTexts";

const TakoMascot = lazy(() => import("./mascot/TakoMascot"));

export function MascotFigure({ size, expression = "idle" }: { size: number; expression?: MascotExpression }) {
  return (
    <Suspense fallback={<div style={{ width: size, height: size * 0.8125 }} />}>
      <TakoMascot expression={expression} size={size} />
    </Suspense>
  );
}
