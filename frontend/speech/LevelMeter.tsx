// Five bars that follow the microphone level, written straight to the DOM five times a second.
import { useEffect, useRef } from "react";
import { BAR_WEIGHTS, levelBarHeights, METER_HEIGHT_PX } from "./levelBars";
import type { LevelCell } from "./types";

export interface LevelMeterProps {
  audioLevelRef: LevelCell | null | undefined;
}

const ROW_STYLE = { display: "flex", alignItems: "center", gap: "2.5px", height: `${METER_HEIGHT_PX}px` } as const;
const LEVEL_READ_MS = 200;
const BAR_STYLE = { width: "2.5px", height: "3px", borderRadius: "2px", background: "rgba(255, 59, 48, 0.9)" } as const;

export function LevelMeter({ audioLevelRef }: LevelMeterProps) {
  const bars = useRef<(HTMLSpanElement | null)[]>([]);
  const levelRef = useRef(audioLevelRef);
  levelRef.current = audioLevelRef;

  useEffect(() => {
    // Five readings a second: each one that changes a bar draws the window again.
    let shown = "";
    const draw = () => {
      const heights = levelBarHeights(levelRef.current?.current ?? 0).map((h) => Math.round(h));
      const key = heights.join(",");
      if (key === shown) return;
      shown = key;
      heights.forEach((h, i) => {
        const bar = bars.current[i];
        if (bar) bar.style.height = `${h}px`;
      });
    };
    draw();
    const timer = setInterval(draw, LEVEL_READ_MS);
    return () => clearInterval(timer);
  }, []);

  return (
    <span className="level-meter" style={ROW_STYLE} aria-hidden="true">
      {BAR_WEIGHTS.map((w, i) => (
        <span
          key={w}
          ref={(el) => {
            bars.current[i] = el;
          }}
          style={BAR_STYLE}
        />
      ))}
    </span>
  );
}
