import type { CSSProperties } from "react";
import type { HonneBubbleRecord } from "./bubbles";

const BASE_WIDTH = 340;
const BASE_FONT = 13;

/** A thought bubble centred on its point, floating up and fading over its lifetime. */
export function HonneBubble({ bubble }: { bubble: HonneBubbleRecord }) {
  const scale = bubble.solo ? bubble.scale : 1;
  const style = {
    left: `${bubble.left}%`,
    top: `${bubble.top}%`,
    maxWidth: `${Math.round(BASE_WIDTH * scale)}px`,
    fontSize: `${BASE_FONT * scale}px`,
    "--honne-tilt": `${bubble.tiltDeg}deg`,
    animationDuration: `${bubble.lifetimeMs}ms`,
  } as CSSProperties;
  return (
    <div className="tvo-honne-bubble" data-kind={bubble.kind} style={style}>
      <span className="tvo-honne-text">{bubble.text}</span>
      <span className="tvo-honne-trail tvo-honne-trail-big" />
      <span className="tvo-honne-trail tvo-honne-trail-small" />
    </div>
  );
}
