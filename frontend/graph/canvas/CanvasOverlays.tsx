import { Suspense } from "react";
import type { MascotDockProps } from "../../ui/mascot/MascotDock";
import { MascotDock } from "./canvasParts";

export type CanvasOverlayProps = MascotDockProps;

/** The canvas's overlay beside the toolbar: Tako's dock, loaded with its own chunk. */
export function CanvasOverlays(props: CanvasOverlayProps) {
  return (
    <Suspense fallback={null}>
      <MascotDock {...props} />
    </Suspense>
  );
}
