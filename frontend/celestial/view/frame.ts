// The view's one animation-frame loop: layers register a handler and draw from the
// same frame (the stepped bodies, the camera and the view size).
import { createContext, useContext, useEffect, useRef } from "react";
import type { ViewSize } from "../camera";
import type { CelestialBody, CelestialCamera } from "../../model/celestialTypes";

export interface Frame {
  /** performance.now() of this frame. */
  now: number;
  camera: CelestialCamera;
  size: ViewSize;
  dpr: number;
  bodies: readonly CelestialBody[];
  bodyOf: (id: string) => CelestialBody | undefined;
  lastSystemId: string | null;
}

export type FrameHandler = (frame: Frame) => void;

export const FrameContext = createContext<Set<FrameHandler> | null>(null);

/** Runs `handler` on every frame while the calling component is mounted. */
export function useFrame(handler: FrameHandler): void {
  const registry = useContext(FrameContext);
  const latest = useRef(handler);
  useEffect(() => {
    latest.current = handler;
  });
  useEffect(() => {
    if (!registry) return;
    const run: FrameHandler = (f) => latest.current(f);
    registry.add(run);
    return () => void registry.delete(run);
  }, [registry]);
}

/** Sizes a canvas's backing store to the view at the device's pixel ratio. */
export function fitCanvas(canvas: HTMLCanvasElement, size: ViewSize, dpr: number): void {
  const w = Math.max(1, Math.round(size.width * dpr));
  const h = Math.max(1, Math.round(size.height * dpr));
  if (canvas.width !== w) canvas.width = w;
  if (canvas.height !== h) canvas.height = h;
}
