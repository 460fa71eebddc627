// Planet-birth bursts: three rings, a flash and twelve sparks at the new planet.
import { useEffect, type CSSProperties } from "react";
import { worldToScreen, type ViewSize } from "../camera";
import { useCelestialStore } from "../celestial";
import type { BigBang as BigBangEntry } from "../../model/celestialTypes";

const SPARK_COUNT = 12;
const SPARK_MS = 1400;

interface Spark {
  angle: number;
  distance: number;
  size: number;
}

// Drawn once per page load and shared by every burst.
const SPARKS: readonly Spark[] = Array.from({ length: SPARK_COUNT }, (_, i) => ({
  angle: (i / SPARK_COUNT) * 2 * Math.PI + ((Math.random() * 2 - 1) * 8.6 * Math.PI) / 180,
  distance: 50 + Math.random() * 60,
  size: 3 + Math.random() * 4,
}));

function Burst({ entry, size }: { entry: BigBangEntry; size: ViewSize }) {
  const camera = useCelestialStore((s) => s.camera);
  const remove = useCelestialStore((s) => s.removeBigBang);
  useEffect(() => {
    // The first spark's end removes the entry; the timer covers a view that never animates (a view's timer, with the component's life).
    const t = setTimeout(() => remove(entry.id), SPARK_MS + 400);
    return () => clearTimeout(t);
  }, [entry.id, remove]);
  const p = worldToScreen(camera, size, entry.x, entry.y);
  const x = Math.min(size.width, Math.max(0, p.x));
  const y = Math.min(size.height, Math.max(0, p.y));
  return (
    <div className="tvo-cel-burst" style={{ left: x, top: y }} aria-hidden="true">
      {[0, 1, 2].map((i) => (
        <span
          key={`r${i}`}
          className="tvo-cel-burst-ring"
          style={
            {
              animationDelay: `${[0, 0.12, 0.26][i]}s`,
              animationDuration: `${0.7 + 0.15 * i}s`,
              borderWidth: `${2 - 0.4 * i}px`,
              borderColor: `rgba(255, ${180 + 20 * i}, 60, 0.85)`,
              "--ring-scale": 4 + 1.5 * i,
              "--ring-opacity": 0.9 - 0.2 * i,
            } as CSSProperties
          }
        />
      ))}
      <span className="tvo-cel-burst-flash" />
      {SPARKS.map((s, i) => (
        <span
          key={`s${i}`}
          className="tvo-cel-burst-spark"
          onAnimationEnd={i === 0 ? () => remove(entry.id) : undefined}
          style={
            {
              width: s.size,
              height: s.size,
              animationDelay: `${0.018 * i}s`,
              "--dx": `${Math.cos(s.angle) * s.distance}px`,
              "--dy": `${Math.sin(s.angle) * s.distance}px`,
            } as CSSProperties
          }
        />
      ))}
    </div>
  );
}

export function BigBangLayer({ size }: { size: ViewSize }) {
  const bigBangs = useCelestialStore((s) => s.bigBangs);
  return (
    <>
      {bigBangs.map((b) => (
        <Burst key={b.id} entry={b} size={size} />
      ))}
    </>
  );
}
