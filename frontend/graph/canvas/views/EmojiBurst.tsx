import { motion } from "motion/react";
import { useEffect, useMemo } from "react";

/** A burst of one emoji at a point of the canvas container. */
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
        return (
          <motion.span
            key={k}
            className="tvo-emoji-particle"
            initial={{ x: 0, y: 0, scale: 0.3, opacity: 0 }}
            animate={{ x: Math.cos(rad) * p.dist, y: Math.sin(rad) * p.dist, scale: [0.3, 1, 0.7], rotate: p.rotate, opacity: [0, 1, 0] }}
            transition={{ duration: 0.9, delay: 0.04 + 0.015 * k, times: [0, 0.25, 1] }}
          >
            {emoji}
          </motion.span>
        );
      })}
      <motion.span
        className="tvo-emoji-main"
        initial={{ y: 0, scale: 0.5, opacity: 0 }}
        animate={{ y: [0, -18, -52, -78], scale: [0.5, 1.5, 1.3, 1.05], opacity: [0, 1, 1, 0] }}
        transition={{ duration: 1.4, times: [0, 0.18, 0.7, 1] }}
      >
        {emoji}
      </motion.span>
    </div>
  );
}
