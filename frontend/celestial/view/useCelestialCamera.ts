// The camera rules of the celestial view: one fit once bodies appear, following the active
// system's sun while the user leaves the view alone, and zooming by the wheel.
import { useCallback, useEffect, useRef, type RefObject } from "react";
import { fitCamera, followCamera, wheelZoom, type ViewSize } from "../camera";
import { celestialEngine, useCelestialStore } from "../celestial";
import type { CelestialBody } from "../../model/celestialTypes";
import type { useInteraction } from "./useInteraction";

type Interaction = ReturnType<typeof useInteraction>;

/** Returns the fit, for the controls. */
export function useCelestialCamera(
  container: RefObject<HTMLDivElement | null>,
  size: ViewSize,
  sizeRef: RefObject<ViewSize>,
  drawnBodies: readonly CelestialBody[],
  structureVersion: number,
  interaction: Interaction,
): () => void {
  const fit = useCallback(() => {
    useCelestialStore.getState().setCamera(fitCamera(celestialEngine.getBodies(), sizeRef.current));
  }, [sizeRef]);

  // The first fit, on the frame after planets or suns first appear.
  const fitted = useRef(false);
  useEffect(() => {
    if (fitted.current || drawnBodies.length === 0) return;
    fitted.current = true;
    requestAnimationFrame(fit);
  }, [drawnBodies, fit]);

  // Following the active system's sun.
  useEffect(() => {
    if (interaction.active()) return;
    const id = celestialEngine.getLastSystemId();
    const system = id ? celestialEngine.getSystem(id) : undefined;
    const sun = system?.sunId ? celestialEngine.getBody(system.sunId) : undefined;
    if (!sun || sun.type !== "sun") return;
    const s = useCelestialStore.getState();
    const next = followCamera(s.camera, sun, size);
    if (next) s.setCamera(next);
  }, [structureVersion, size, interaction]);

  // The wheel zooms; the page must not scroll.
  useEffect(() => {
    const el = container.current;
    if (!el) return;
    const onWheel = (e: WheelEvent) => {
      e.preventDefault();
      const s = useCelestialStore.getState();
      s.setCamera(wheelZoom(s.camera, e.deltaY));
      interaction.touch();
    };
    el.addEventListener("wheel", onWheel, { passive: false });
    return () => el.removeEventListener("wheel", onWheel);
  }, [container, interaction]);

  return fit;
}
