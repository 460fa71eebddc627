import { useEffect, useMemo, type CSSProperties } from "react";

/** A burst of one emoji at a point of the canvas container (CSS animations). */
export function EmojiBurst({ emoji, x, y, onDone }: { emoji: string; x: number; y: number; onDone?: () => void }) {
  const particles = useMemo(
    () =>
      [0, 60, 120, 180, 240, 300].map((deg) => ({
        deg,
        dist: 86 + 28 * Math.random(),
        rotate: (Math.random() * 2 - 1) * 20,
      })),
    [],
  );
  useEffect(() => {
    if (!onDone) return;
    const t = setTimeout(onDone, 1600);
    return () => clearTimeout(t);
  }, [onDone]);
  return (
    <div className="tvo-emoji-burst" style={{ left: x, top: y }} aria-hidden="true">
      {particles.map((p, k) => {
        const rad = (p.deg * Math.PI) / 180;
        const style = {
          "--burst-x": `${Math.cos(rad) * p.dist}px`,
          "--burst-y": `${Math.sin(rad) * p.dist}px`,
          "--burst-turn": `${p.rotate}deg`,
          animationDelay: `${0.04 + 0.015 * k}s`,
        };
        return (
          <span key={k} className="tvo-emoji-particle" style={style as CSSProperties}>
            {emoji}
          </span>
        );
      })}
      <span className="tvo-emoji-main">{emoji}</span>
    </div>
  );
}
