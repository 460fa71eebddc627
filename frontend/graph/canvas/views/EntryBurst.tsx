import { motion } from "motion/react";
import type { NodeTrigger } from "../../../model/types";
import { BURST_EMOJI } from "./nodeLook";

const ANGLES = [290, 340, 30, 80, 200];

/** Emoji particles flying out of a node that has just appeared. */
export function EntryBurst({ trigger, size }: { trigger: NodeTrigger | null; size: "big" | "small" }) {
  const set = BURST_EMOJI[trigger ?? "none"];
  const big = size === "big";
  const count = big ? 5 : 3;
  const duration = big ? 0.75 : 0.55;
  return (
    <div className="tvo-burst" aria-hidden="true">
      <motion.div
        className="tvo-burst-ring"
        style={{ borderColor: set.colour }}
        initial={{ opacity: 0.32, scale: 0.92 }}
        animate={{ opacity: 0, scale: big ? 1.35 : 1.22 }}
        transition={{ duration: big ? 0.9 : 0.7 }}
      />
      {Array.from({ length: count }, (_, k) => {
        const rad = (ANGLES[k] * Math.PI) / 180;
        const dist = (big ? 58 : 36) + (k % 2 ? 14 : 0);
        return (
          <motion.span
            key={k}
            className="tvo-burst-particle"
            style={{ fontSize: big ? 18 : 14 }}
            initial={{ x: 0, y: 0, scale: 0.2, rotate: 0, opacity: 1 }}
            animate={{
              x: Math.cos(rad) * dist,
              y: Math.sin(rad) * dist,
              scale: [0.2, 1.1, 0.9],
              rotate: k % 2 ? -25 : 25,
              opacity: [1, 1, 0],
            }}
            transition={{ duration, delay: 0.04 * k, times: [0, 0.5, 1] }}
          >
            {set.emoji[k]}
          </motion.span>
        );
      })}
    </div>
  );
}
