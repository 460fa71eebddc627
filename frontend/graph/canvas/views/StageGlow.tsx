import { motion } from "motion/react";
import { toneTint } from "./nodeLook";

/** A short glow that tells a node's analysis stage. */
export function StageGlow({ stage, tone }: { stage: string; tone?: string }) {
  const t = toneTint(tone);
  if (stage === "linked")
    return (
      // A CSS loop rather than a scripted one, so that it rests with the other ambient loops.
      <div className="tvo-stage-glow tvo-stage-pulse" style={{ border: `1px solid ${t.dot}`, boxShadow: `0 0 0 6px ${t.ring}` }} />
    );
  if (stage === "grown")
    return (
      <motion.div
        className="tvo-stage-bar"
        style={{ background: t.dot }}
        initial={{ opacity: 0, y: 6 }}
        animate={{ opacity: [0, 0.7, 0], y: [6, 0, 0] }}
        transition={{ duration: 0.9 }}
      />
    );
  if (stage === "split")
    return (
      <motion.div
        className="tvo-stage-glow"
        style={{ boxShadow: `0 0 0 5px ${t.ring}` }}
        initial={{ opacity: 0 }}
        animate={{ opacity: [0, 1, 0] }}
        transition={{ duration: 0.55 }}
      />
    );
  return null;
}
