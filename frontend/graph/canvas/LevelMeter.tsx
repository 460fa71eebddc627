import { useEffect, useRef, type RefObject } from "react";

/** Five bars that follow the microphone level (0 to 1) without re-rendering. */
export function LevelMeter({ levelRef }: { levelRef?: RefObject<number> }) {
  const ref = useRef<HTMLSpanElement>(null);
  useEffect(() => {
    let frame = 0;
    const tick = () => {
      const el = ref.current;
      const level = Math.max(0, Math.min(1, levelRef?.current ?? 0));
      if (el) {
        const bars = el.children;
        for (let i = 0; i < bars.length; i++) {
          const k = [0.55, 0.8, 1, 0.8, 0.55][i] ?? 1;
          (bars[i] as HTMLElement).style.transform = `scaleY(${0.25 + 0.75 * Math.min(1, level * k * 1.6)})`;
        }
      }
      frame = requestAnimationFrame(tick);
    };
    frame = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(frame);
  }, [levelRef]);
  return (
    <span ref={ref} className="tvo-level" aria-hidden="true">
      {[0, 1, 2, 3, 4].map((i) => (
        <span key={i} />
      ))}
    </span>
  );
}
