import type { GraphNode, TopicRecord } from "../../../model/types";
import { TOPIC_TINTS } from "../canvasRules";
import { estimatedBox } from "./frames";

/** A soft frame around each open topic, with a chip that collapses it. */
export function TopicFrames({
  nodes,
  topics,
  onCollapse,
}: {
  nodes: readonly GraphNode[];
  topics: readonly TopicRecord[];
  onCollapse: (topicId: string) => void;
}) {
  return (
    <>
      {topics.map((t, i) => {
        if (t.collapsed) return null;
        const members = nodes.filter((n) => n.data.topicId === t.id && !n.data.isLive && !n.data.isDrift);
        if (members.length === 0) return null;
        const b = estimatedBox(members);
        const tint = TOPIC_TINTS[i % 5];
        const left = b.x0 - 28;
        const top = b.y0 - 28 - 24;
        return (
          <div
            key={t.id}
            className="tvo-topic-frame"
            style={{
              left,
              top,
              width: b.x1 - b.x0 + 56,
              height: b.y1 - b.y0 + 56 + 24,
              borderColor: `rgba(${tint},0.30)`,
              background: `rgba(${tint},0.04)`,
            }}
          >
            <div className="tvo-topic-chip" style={{ color: `rgb(${tint})`, borderColor: `rgba(${tint},0.35)` }}>
              <span className="tvo-topic-chip-label">{t.label || `話題 ${i + 1}`}</span>
              <button type="button" className="nodrag" title="このトピックを畳む" onClick={() => onCollapse(t.id)}>
                −
              </button>
            </div>
          </div>
        );
      })}
    </>
  );
}
