// Dragging the empty sky pans the camera; a double-click on a moon (drawn on the canvas) focuses it.
import { useRef } from "react";
import { focusCamera, type Point } from "../camera";
import { celestialEngine, useCelestialStore } from "../celestial";
import type { CelestialBody } from "../../model/celestialTypes";
import type { useInteraction } from "./useInteraction";

/** What a press on the view leaves to the element under it. */
export const NOT_PANNABLE = "[data-celestial-body], .tvo-cel-minimap, .tvo-cel-controls, .tvo-cel-log, .tvo-cel-tutorial, .tvo-cel-empty button";

/** The closest moon whose disc (6 px grown) holds the point, or null. */
function moonAt(bodies: readonly CelestialBody[], w: Point): Point | null {
  let best: Point | null = null;
  let bestD = Infinity;
  for (const b of bodies) {
    if (b.type !== "moon") continue;
    const d = Math.hypot(b.x - w.x, b.y - w.y);
    if (d <= b.radius + 6 && d < bestD) {
      best = b;
      bestD = d;
    }
  }
  return best;
}

export function useCelestialPan(toWorld: (clientX: number, clientY: number) => Point, interaction: ReturnType<typeof useInteraction>) {
  const pan = useRef<{ pointerId: number; x: number; y: number; camX: number; camY: number } | null>(null);
  const onPointerDown = (e: React.PointerEvent<HTMLDivElement>) => {
    if (e.button !== 0 || (e.target as Element).closest?.(NOT_PANNABLE)) return;
    e.currentTarget.setPointerCapture?.(e.pointerId);
    const cam = useCelestialStore.getState().camera;
    pan.current = { pointerId: e.pointerId, x: e.clientX, y: e.clientY, camX: cam.x, camY: cam.y };
    interaction.begin();
  };
  const onPointerMove = (e: React.PointerEvent<HTMLDivElement>) => {
    const p = pan.current;
    if (!p || p.pointerId !== e.pointerId) return;
    const s = useCelestialStore.getState();
    s.setCamera({ x: p.camX + e.clientX - p.x, y: p.camY + e.clientY - p.y, zoom: s.camera.zoom });
  };
  const onPointerUp = (e: React.PointerEvent<HTMLDivElement>) => {
    if (!pan.current || pan.current.pointerId !== e.pointerId) return;
    pan.current = null;
    interaction.end();
  };
  const onDoubleClick = (e: React.MouseEvent<HTMLDivElement>) => {
    if ((e.target as Element).closest?.(NOT_PANNABLE)) return;
    const best = moonAt(celestialEngine.getBodies(), toWorld(e.clientX, e.clientY));
    if (best) useCelestialStore.getState().setCamera(focusCamera(best));
  };
  return { onPointerDown, onPointerMove, onPointerUp, onDoubleClick };
}
