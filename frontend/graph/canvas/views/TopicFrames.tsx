import type { GraphNode, TopicRecord } from "../../../model/types";
import { TOPIC_TINTS } from "../canvasRules";
import { isTopicFrameMember, topicFrameBox } from "../../frameBoxes";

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
        const members = nodes.filter((n) => isTopicFrameMember(n, t.id));
        if (members.length === 0) return null;
        const { left, top, width, height } = topicFrameBox(members);
        const tint = TOPIC_TINTS[i % 5];
        return (
          <div
            key={t.id}
            className="tvo-topic-frame"
            data-topic-id={t.id}
            style={{
              left,
              top,
              width,
              height,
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
