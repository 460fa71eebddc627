import { toneTint } from "./nodeLook";

/** A short glow that tells a node's analysis stage. */
export function StageGlow({ stage, tone }: { stage: string; tone?: string }) {
  const t = toneTint(tone);
  if (stage === "linked")
    return (
      // A CSS loop rather than a scripted one, so that it rests with the other ambient loops.
      <div className="tvo-stage-glow tvo-stage-pulse" style={{ border: `1px solid ${t.dot}`, boxShadow: `0 0 0 6px ${t.ring}` }} />
    );
  // The other two play once, as CSS animations.
  if (stage === "grown") return <div className="tvo-stage-bar" style={{ background: t.dot }} />;
  if (stage === "split") return <div className="tvo-stage-glow tvo-stage-flash" style={{ boxShadow: `0 0 0 5px ${t.ring}` }} />;
  return null;
}
