// The minimap: every body as a dot, the visible area outlined; pressing or dragging
// on it moves the view there.
import { useRef } from "react";
import { MINIMAP_HEIGHT, MINIMAP_WIDTH, minimapBounds, minimapNavigate, screenToWorld, worldToMinimap, type WorldBounds } from "../camera";
import { useCelestialStore } from "../celestial";
import type { BodyType } from "../../model/celestialTypes";
import { fitCanvas, useFrame } from "./frame";

const DOT: Record<BodyType, [number, string]> = {
  sun: [4, "rgba(255,210,80,0.9)"],
  planet: [2.5, "rgba(100,160,255,0.85)"],
  moon: [1.5, "rgba(160,210,245,0.6)"],
  stardust: [0.8, "rgba(180,200,240,0.3)"],
};

export function CelestialMinimap() {
  const ref = useRef<HTMLCanvasElement>(null);
  const bounds = useRef<WorldBounds>(minimapBounds([]));

  useFrame((f) => {
    const canvas = ref.current;
    const ctx = canvas?.getContext("2d");
    if (!canvas || !ctx) return;
    fitCanvas(canvas, { width: MINIMAP_WIDTH, height: MINIMAP_HEIGHT }, f.dpr);
    const b = minimapBounds(f.bodies);
    bounds.current = b;
    ctx.setTransform(f.dpr, 0, 0, f.dpr, 0, 0);
    ctx.clearRect(0, 0, MINIMAP_WIDTH, MINIMAP_HEIGHT);
    ctx.fillStyle = "rgba(4,8,22,0.88)";
    ctx.fillRect(0, 0, MINIMAP_WIDTH, MINIMAP_HEIGHT);
    for (const type of ["stardust", "moon", "planet", "sun"] as const) {
      const [r, colour] = DOT[type];
      ctx.fillStyle = colour;
      for (const body of f.bodies) {
        if (body.type !== type) continue;
        const p = worldToMinimap(b, body.x, body.y);
        ctx.beginPath();
        ctx.arc(p.x, p.y, r, 0, Math.PI * 2);
        ctx.fill();
      }
    }
    const tl = screenToWorld(f.camera, f.size, 0, 0);
    const br = screenToWorld(f.camera, f.size, f.size.width, f.size.height);
    const a = worldToMinimap(b, tl.x, tl.y);
    const z = worldToMinimap(b, br.x, br.y);
    ctx.fillStyle = "rgba(100,160,255,0.06)";
    ctx.fillRect(a.x, a.y, z.x - a.x, z.y - a.y);
    ctx.strokeStyle = "rgba(100,160,255,0.55)";
    ctx.lineWidth = 1;
    ctx.strokeRect(a.x, a.y, z.x - a.x, z.y - a.y);
    ctx.strokeStyle = "rgba(140,170,255,0.22)";
    ctx.strokeRect(0.5, 0.5, MINIMAP_WIDTH - 1, MINIMAP_HEIGHT - 1);
  });

  const navigate = (e: React.PointerEvent<HTMLCanvasElement>) => {
    const rect = e.currentTarget.getBoundingClientRect();
    const s = useCelestialStore.getState();
    s.setCamera(minimapNavigate(bounds.current, e.clientX - rect.left, e.clientY - rect.top, s.camera.zoom));
  };

  return (
    <canvas
      ref={ref}
      className="tvo-cel-minimap"
      style={{ width: MINIMAP_WIDTH, height: MINIMAP_HEIGHT }}
      aria-label="ミニマップ"
      onPointerDown={(e) => {
        if (e.button !== 0) return;
        e.stopPropagation();
        e.currentTarget.setPointerCapture?.(e.pointerId);
        navigate(e);
      }}
      onPointerMove={(e) => {
        if ((e.buttons & 1) === 1) navigate(e);
      }}
      onDoubleClick={(e) => e.stopPropagation()}
    />
  );
}
