import type { NodeProps } from "@xyflow/react";
import { memo } from "react";
import type { GraphNode } from "../../types";
import { GraphNodeView } from "./GraphNodeView";
import { ImageNodeView } from "./ImageNodeView";
import { NodeErrorBoundary } from "./NodeErrorBoundary";
import { StickyNoteView } from "./StickyNoteView";

function TessivoNodeInner({ id, data, selected, width, height }: NodeProps<GraphNode>) {
  if (data.isLive) return <div className="tvo-live-node" />;
  if (data.isSticker) return <StickyNoteView id={id} data={data} selected={!!selected} />;
  if (data.imageData) return <ImageNodeView data={data} selected={!!selected} width={width} height={height} />;
  return <GraphNodeView id={id} data={data} selected={!!selected} width={width} height={height} />;
}

/** The one node type of graph records; a broken node shows a small placeholder instead of breaking the canvas. */
export const TessivoNode = memo(function TessivoNode(props: NodeProps<GraphNode>) {
  return (
    <NodeErrorBoundary>
      <TessivoNodeInner {...props} />
    </NodeErrorBoundary>
  );
});
