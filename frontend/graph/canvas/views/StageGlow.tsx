import { stageGlow } from "./nodeFrame";

/** A short glow that tells a node's analysis stage. */
export function StageGlow({ stage, tone }: { stage: string; tone?: string }) {
  const glow = stageGlow(stage, tone);
  return glow && <div className={glow.className} style={glow.style} />;
}
