import type { GraphNode } from "../../../model/types";
import { estimatedBox } from "../../frameBoxes";

/** A dashed frame around the nodes that drifted off the tree. */
export function DriftFrame({ nodes }: { nodes: readonly GraphNode[] }) {
  const drift = nodes.filter((n) => n.data.isDrift && !n.data.isLive);
  if (drift.length === 0) return null;
  const b = estimatedBox(drift);
  return (
    <div
      className="tvo-drift-frame"
      style={{ left: b.x0 - 16, top: b.y0 - 16 - 18, width: b.x1 - b.x0 + 32, height: b.y1 - b.y0 + 32 + 18 }}
    >
      <span className="tvo-drift-label">Drift</span>
    </div>
  );
}
