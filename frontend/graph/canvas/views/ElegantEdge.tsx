import type { EdgeProps } from "@xyflow/react";
import { memo, useEffect, useState } from "react";
import type { GraphEdge } from "../../../model/types";
import { firstBoardShown } from "../firstFrame";
import { edgeLook, elegantPath } from "./edgePath";

type EdgeData = { kind?: string; hovered?: boolean; isPreview?: boolean };

/** The one edge type: a soft curve with a dot at each end. */
export const ElegantEdge = memo(function ElegantEdge(props: EdgeProps) {
  const { id, sourceX, sourceY, targetX, targetY, sourcePosition, targetPosition, selected, markerStart, markerEnd } = props;
  const style = (props.style ?? {}) as GraphEdge["style"] & Record<string, unknown>;
  const data = (props.data ?? {}) as EdgeData;
  const hovered = !!data.hovered;
  const preview = !!data.isPreview;
  const look = edgeLook(data.kind, preview, style?.strokeDasharray, !!selected, hovered);
  const colour = style?.stroke || "var(--accent)";
  const d = elegantPath(sourceX, sourceY, sourcePosition, targetX, targetY, targetPosition);
  // Over a board drawn at start-up the curve is there already: it does not fade in again.
  const [shown, setShown] = useState(firstBoardShown);
  useEffect(() => {
    const f = requestAnimationFrame(() => setShown(true));
    return () => cancelAnimationFrame(f);
  }, []);

  const outer = hovered ? 4.6 : 3.6;
  const dot = (x: number, y: number) => (
    <g pointerEvents="none">
      <circle cx={x} cy={y} r={outer} fill="var(--accent)" opacity={hovered ? 0.95 : 0.85} />
      <circle cx={x} cy={y} r={outer - 1.4} fill="rgba(255,255,255,0.55)" opacity={hovered ? 0.85 : 0.55} />
    </g>
  );
  return (
    <>
      <path d={d} fill="none" stroke="transparent" strokeWidth={20} className="react-flow__edge-interaction" />
      <path
        id={id}
        d={d}
        fill="none"
        className="react-flow__edge-path tvo-tentacle-edge"
        strokeDasharray={look.dash}
        strokeLinecap="round"
        strokeLinejoin="round"
        markerStart={markerStart}
        markerEnd={markerEnd}
        // Inline: the canvas component's style sheet sets every edge path's stroke, which an
        // attribute would lose to.
        style={{
          stroke: colour,
          strokeWidth: shown ? look.width : 0,
          opacity: shown ? look.opacity : 0,
          transition: "opacity 320ms ease, stroke-width 240ms ease",
        }}
      />
      {!preview && dot(sourceX, sourceY)}
      {!preview && dot(targetX, targetY)}
    </>
  );
});
