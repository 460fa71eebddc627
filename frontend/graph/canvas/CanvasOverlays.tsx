import { memo, Suspense } from "react";
import type { MascotDockProps } from "../../ui/mascot/MascotDock";
import { MascotDock } from "./canvasParts";

export type CanvasOverlayProps = MascotDockProps;

/**
 * The canvas's overlay beside the toolbar: Tako's dock, loaded with its own chunk. Drawn again
 * only when what it shows changes, not with every change of the graph.
 */
export const CanvasOverlays = memo(function CanvasOverlays(props: CanvasOverlayProps) {
  return (
    <Suspense fallback={null}>
      <MascotDock {...props} />
    </Suspense>
  );
});
