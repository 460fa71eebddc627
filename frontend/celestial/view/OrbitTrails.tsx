// Trails behind planets and suns, sampled every 200 ms and drawn every frame.
import { useEffect, useRef } from "react";
import { celestialEngine } from "../celestial";
import { fitCanvas, useFrame } from "./frame";
import { drawTrails, sampleTrails, TRAIL_SAMPLE_MS, type Trails } from "./trails";

export function OrbitTrails() {
  const ref = useRef<HTMLCanvasElement>(null);
  const trails = useRef<Trails>(new Map());

  useEffect(() => {
    // Drawing samples on the page's timer, with the canvas's life: nothing here is logic to drive in a test.
    const timer = setInterval(() => sampleTrails(trails.current, celestialEngine.getBodies(), performance.now()), TRAIL_SAMPLE_MS);
    const off = celestialEngine.subscribeCelestialEvents((e) => {
      if (e === "reset") trails.current.clear();
    });
    return () => {
      clearInterval(timer);
      off();
    };
  }, []);

  useFrame((f) => {
    const canvas = ref.current;
    const ctx = canvas?.getContext("2d");
    if (!canvas || !ctx) return;
    fitCanvas(canvas, f.size, f.dpr);
    drawTrails(ctx, trails.current, f.camera, f.size, f.dpr);
  });
  return <canvas ref={ref} className="tvo-cel-layer" aria-hidden="true" />;
}
