// The sky canvas: stars and the small bodies, redrawn every frame.
import { useRef } from "react";
import { drawStarfield } from "./starfieldDrawing";
import { fitCanvas, useFrame } from "./frame";

export function Starfield() {
  const ref = useRef<HTMLCanvasElement>(null);
  useFrame((f) => {
    const canvas = ref.current;
    const ctx = canvas?.getContext("2d");
    if (!canvas || !ctx) return;
    fitCanvas(canvas, f.size, f.dpr);
    drawStarfield(ctx, f.size, f.dpr, f.camera, f.bodies, f.bodyOf);
  });
  return <canvas ref={ref} className="tvo-cel-layer" aria-hidden="true" />;
}
