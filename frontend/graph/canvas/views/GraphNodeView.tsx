import { NodeResizer } from "@xyflow/react";
import { useCallback, useState } from "react";
import { openUrl } from "../../../platform/opener";
import type { GraphNodeData } from "../../../model/types";
import { EntryBurst } from "./EntryBurst";
import { LabelField } from "./LabelField";
import { NodeHandles } from "./NodeHandles";
import { burstSize } from "./nodeLook";
import { nodeFrame } from "./nodeFrame";
import { StageGlow } from "./StageGlow";
import { useLabelEditor } from "./useLabelEditor";
import { useNodeInViewAtFirst } from "./useNodeInView";

interface Props {
  id: string;
  data: GraphNodeData & { isActive?: boolean };
  selected: boolean;
  width?: number;
  height?: number;
}

/** A labelled node of the graph. */
export function GraphNodeView({ id, data, selected, width, height }: Props) {
  const ed = useLabelEditor(id, data.label);
  const frame = nodeFrame(data, { selected, editing: ed.editing, width, height });
  const stage = data.analysisStage as string | undefined;
  const size = burstSize(data.trigger);
  const [bursting, setBursting] = useState(() => !data.isLive && !data.lockedByUser && size !== null);
  const [thumbFailed, setThumbFailed] = useState(false);
  const endBurst = useCallback(() => setBursting(false), []);
  const burstSeen = useNodeInViewAtFirst(id, bursting);
  const { source, thumb } = frame;

  return (
    <div className={frame.wrapClass} style={frame.wrapStyle}>
      {selected && (
        <NodeResizer isVisible minWidth={120} minHeight={40} handleClassName="tvo-resize-grip" lineClassName="tvo-resize-line" />
      )}
      <NodeHandles />
      {stage && ["split", "grown", "linked"].includes(stage) && !ed.editing && <StageGlow stage={stage} tone={data.tone} />}
      <div
        className={frame.nodeClass}
        title="ダブルクリックで編集"
        onDoubleClick={(e) => {
          e.stopPropagation();
          ed.open();
        }}
        style={frame.nodeStyle}
      >
        {thumb && !thumbFailed && (
          <img className="tvo-node-thumb" src={thumb} alt="" draggable={false} onError={() => setThumbFailed(true)} />
        )}
        <div className="tvo-node-row">
          {data.emoji && (
            <span className="tvo-node-emoji">{data.emoji}</span>
          )}
          {ed.editing ? (
            <LabelField
              className="tvo-node-field"
              value={ed.text}
              onChange={ed.setText}
              onBlur={ed.commit}
              onKeyDown={ed.onKeyDown}
              fieldRef={ed.fieldRef}
            />
          ) : (
            <span className="tvo-node-label" style={frame.labelStyle}>
              {data.label}
            </span>
          )}
          {source && (
            <button
              type="button"
              className="nodrag tvo-node-source"
              title="出典を開く"
              onClick={(e) => {
                e.stopPropagation();
                openUrl(source).catch(() => {});
              }}
            >
              ↗
            </button>
          )}
        </div>
      </div>
      {data.splitFromNodeId ? <span className="tvo-node-split-dot" /> : null}
      {bursting && burstSeen && size && <EntryBurst trigger={data.trigger} size={size} onEnd={endBurst} />}
    </div>
  );
}
