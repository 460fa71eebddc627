import { NodeResizer } from "@xyflow/react";
import { useCallback, useState } from "react";
import { openUrl } from "../../../platform/opener";
import type { GraphNodeData } from "../../../model/types";
import { EntryBurst } from "./EntryBurst";
import { LabelField } from "./LabelField";
import { NodeHandles } from "./NodeHandles";
import { burstSize, entrance, isDraft, isWebAddress, nodeLook, stageLook } from "./nodeLook";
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

function stageBackground(stage: string | undefined): string | undefined {
  if (stage === "split") return "color-mix(in srgb, var(--node-default-bg) 72%, var(--node-branch-bg) 28%)";
  if (stage === "grown") return "color-mix(in srgb, var(--node-default-bg) 78%, var(--accent) 22%)";
  if (stage === "linked") return "color-mix(in srgb, var(--node-default-bg) 82%, var(--node-summary-bg) 18%)";
  return undefined;
}

/** A labelled node of the graph. */
// eslint-disable-next-line max-lines-per-function -- one memoised view per node: sub-components would multiply the components of a large board
export function GraphNodeView({ id, data, selected, width, height }: Props) {
  const ed = useLabelEditor(id, data.label);
  const look = nodeLook(data);
  const draft = isDraft(data);
  const stage = data.analysisStage as string | undefined;
  const { opacity, filter } = stageLook(data, ed.editing);
  const enter = entrance(data);
  const size = burstSize(data.trigger);
  const [bursting, setBursting] = useState(() => !data.isLive && !data.lockedByUser && size !== null);
  const [thumbFailed, setThumbFailed] = useState(false);
  const endBurst = useCallback(() => setBursting(false), []);
  const burstSeen = useNodeInViewAtFirst(id, bursting);

  const active = !!data.isActive;
  const locked = !!data.lockedByUser && !ed.editing;
  const sized = width !== undefined || height !== undefined;
  const knowledge = data.kind === "knowledge";
  const source = knowledge && isWebAddress(data.sourceUrl) ? data.sourceUrl : undefined;
  const thumb = knowledge && isWebAddress(data.thumbnailUrl) ? data.thumbnailUrl : undefined;
  const isStatic = ed.editing || selected || active;

  let border = look.borderColour;
  let background = look.glassBackground ? "var(--fs-glass-bg)" : "var(--node-default-bg)";
  let color = look.chosen ? look.textColour : "var(--text-primary)";
  if (locked) {
    border = "var(--node-locked-border)";
    color = "var(--node-locked-text)";
  }
  if (ed.editing) {
    background = "color-mix(in srgb, var(--bg-control) 72%, white 28%)";
    border = "var(--accent)";
  } else {
    background = stageBackground(stage) ?? background;
  }
  const shadowAlpha = active || selected ? 0.5 : 0.32;
  // One soft drop: without a GPU every frame of a pan paints each node's shadow again, and a second,
  // tight contact shadow about doubled that cost for a difference hard to see.
  const shadow =
    `0 10px 26px -14px rgba(${look.rgb},${shadowAlpha})` +
    (ed.editing ? ", 0 0 0 1.5px var(--accent)" : "");

  const labelStyle: React.CSSProperties = look.gradientLabel
    ? {
        backgroundImage: "linear-gradient(100deg, var(--accent), var(--accent-soft))",
        WebkitBackgroundClip: "text",
        backgroundClip: "text",
        color: "transparent",
        fontWeight: 600,
      }
    : look.chosen
      ? { color: look.textColour, fontWeight: 600 }
      : {};

  // The appearance is a CSS animation from opacity 0 and scale 0.82 to the node's own opacity and
  // scale (through the middle scale when there is one); later changes of either ease over the same time.
  const finalScale = enter.scale[enter.scale.length - 1];
  const through = enter.scale.length > 2 ? enter.scale[1] : null;
  const wrapStyle = {
    filter: filter === "none" ? undefined : filter,
    width: width ?? undefined,
    height: height ?? undefined,
    opacity,
    transform: finalScale === 1 ? undefined : `scale(${finalScale})`,
    animationDuration: `${enter.duration}s`,
    transitionDuration: `${enter.duration}s`,
    "--tvo-enter-through": through ?? undefined,
  } as React.CSSProperties;

  return (
    <div
      className={
        `tvo-node-wrap ${through === null ? "tvo-node-enter" : "tvo-node-enter-through"} ${data.trigger ?? "default"}` +
        (isStatic ? " tvo-node-static" : "") +
        (selected ? " selected" : "")
      }
      style={wrapStyle}
    >
      {selected && (
        <NodeResizer isVisible minWidth={120} minHeight={40} handleClassName="tvo-resize-grip" lineClassName="tvo-resize-line" />
      )}
      <NodeHandles />
      {stage && ["split", "grown", "linked"].includes(stage) && !ed.editing && <StageGlow stage={stage} tone={data.tone} />}
      <div
        className={"tvo-node" + (look.large ? " large" : "")}
        title="ダブルクリックで編集"
        onDoubleClick={(e) => {
          e.stopPropagation();
          ed.open();
        }}
        style={{
          borderColor: border,
          borderStyle: draft || ed.editing || knowledge ? "dashed" : "solid",
          background,
          color,
          boxShadow: shadow,
          maxWidth: sized ? undefined : look.large ? 280 : 240,
          width: sized ? "100%" : undefined,
          height: sized ? "100%" : undefined,
          transform: selected ? "translateY(-1px)" : undefined,
        }}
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
            <span className="tvo-node-label" style={labelStyle}>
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
