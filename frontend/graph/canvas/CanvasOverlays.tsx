import { lazy, Suspense } from "react";
import type { MascotDockProps } from "../../ui/mascot/MascotDock";

const MascotDock = lazy(() => import("../../ui/mascot/MascotDock"));

export type CanvasOverlayProps = MascotDockProps;

/** The canvas's overlay beside the toolbar: Tako's dock, loaded with its own chunk. */
export function CanvasOverlays(props: CanvasOverlayProps) {
  return (
    <Suspense fallback={null}>
      <MascotDock {...props} />
    </Suspense>
  );
}
