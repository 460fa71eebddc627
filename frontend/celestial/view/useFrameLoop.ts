// The frame loop of the celestial view: step the engine, glide a new sun, then every layer draws.
import { useEffect, type RefObject } from "react";
import { sunMovePosition, type SunMove, type ViewSize } from "../camera";
import { celestialEngine, useCelestialStore } from "../celestial";
import type { FrameHandler } from "./frame";

const MAX_FRAME_MS = 33;

export function useFrameLoop(registry: ReadonlySet<FrameHandler>, sizeRef: RefObject<ViewSize>, sunMove: RefObject<SunMove | null>): void {
  useEffect(() => {
    let raf = 0;
    let last = performance.now();
    const dpr = () => Math.max(1, Math.min(3, window.devicePixelRatio || 1));
    const tick = (t: number) => {
      const dt = Math.min(MAX_FRAME_MS, Math.max(0, t - last));
      last = t;
      celestialEngine.stepSimulation(dt);
      const move = sunMove.current;
      if (move) {
        const { point, done } = sunMovePosition(move, t);
        celestialEngine.moveBody(move.bodyId, point.x, point.y);
        if (done) sunMove.current = null;
      }
      const frame = {
        now: t,
        camera: useCelestialStore.getState().camera,
        size: sizeRef.current,
        dpr: dpr(),
        bodies: celestialEngine.getBodies(),
        bodyOf: celestialEngine.getBody,
        lastSystemId: celestialEngine.getLastSystemId(),
      };
      for (const handler of registry) handler(frame);
      raf = requestAnimationFrame(tick);
    };
    raf = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(raf);
  }, [registry, sizeRef, sunMove]);
}
