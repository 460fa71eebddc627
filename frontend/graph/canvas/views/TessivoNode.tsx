import { useInternalNode, type NodeProps } from "@xyflow/react";
import { memo } from "react";
import type { GraphNode } from "../../../model/types";
import { GraphNodeView } from "./GraphNodeView";
import { ImageNodeView } from "./ImageNodeView";
import { NodeErrorBoundary } from "./NodeErrorBoundary";
import { StickyNoteView } from "./StickyNoteView";

/** The size the user gave the node by resizing it (its own width and height), if any. */
function useSetSize(id: string): { width?: number; height?: number } {
  const user = useInternalNode(id)?.internals.userNode as GraphNode | undefined;
  const pick = (v: unknown) => (typeof v === "number" && v > 0 ? v : undefined);
  return {
    width: pick(user?.width) ?? pick(user?.style?.width),
    height: pick(user?.height) ?? pick(user?.style?.height),
  };
}

function TessivoNodeInner({ id, data, selected }: NodeProps<GraphNode>) {
  const { width, height } = useSetSize(id);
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
