import type { Node, NodeProps } from "@xyflow/react";
import { memo } from "react";
import type { SupernodeData } from "../canvasRules";
import { NodeHandles } from "./NodeHandles";
import { NodeErrorBoundary } from "./NodeErrorBoundary";
import { TRIGGER_RGB } from "./nodeLook";

/** The card that stands in for a collapsed topic. */
export const TopicSupernode = memo(function TopicSupernode({ data, selected }: NodeProps<Node<SupernodeData>>) {
  const tint = data.tint;
  const more = data.nodeCount - 3;
  return (
    <NodeErrorBoundary>
      <div
        className={"tvo-supernode" + (selected ? " selected" : "")}
        title="ダブルクリックで開く"
        style={{ borderColor: `rgba(${tint},0.45)`, background: `rgba(${tint},0.06)` }}
      >
        <NodeHandles sides={false} />
        <div className="tvo-supernode-head">
          <span className="tvo-supernode-label">{data.label}</span>
          <span className="tvo-supernode-badge" style={{ background: `rgba(${tint},0.16)`, color: `rgb(${tint})` }}>
            {data.nodeCount}
          </span>
        </div>
        {data.members.slice(0, 3).map((m, i) => (
          <div
            key={i}
            className="tvo-supernode-member"
            style={{ borderColor: m.trigger ? `rgba(${TRIGGER_RGB[m.trigger]},0.55)` : `rgba(${tint},0.3)` }}
          >
            {m.emoji && <span>{m.emoji}</span>}
            <span className="tvo-supernode-member-label">{m.label}</span>
          </div>
        ))}
        {data.nodeCount > 3 && <div className="tvo-supernode-more">+ {more} 個のノード</div>}
        <div className="tvo-supernode-foot">ダブルクリックで開く ▾</div>
      </div>
    </NodeErrorBoundary>
  );
});
