import { useNodesStore, type NodeProps, type NodesStore } from "@xyflow/react";
import { memo, useCallback } from "react";
import type { GraphNode } from "../../../model/types";
import { GraphNodeView } from "./GraphNodeView";
import { ImageNodeView } from "./ImageNodeView";
import { NodeErrorBoundary } from "./NodeErrorBoundary";
import { StickyNoteView } from "./StickyNoteView";

const pick = (v: unknown): number | undefined => (typeof v === "number" && v > 0 ? v : undefined);

/**
 * The size the user gave the node by resizing it (its own width and height), if any. Read as
 * one text, so the node is drawn again only when that size changes, not whenever the canvas
 * stores something else on it (its measured size, its position).
 */
function useSetSize(id: string): { width?: number; height?: number } {
  const size = useNodesStore(
    useCallback(
      (s: NodesStore) => {
        const user = s.nodeLookup.get(id)?.internals.userNode as GraphNode | undefined;
        return `${pick(user?.width) ?? pick(user?.style?.width) ?? ""}x${pick(user?.height) ?? pick(user?.style?.height) ?? ""}`;
      },
      [id],
    ),
  );
  const [width, height] = size.split("x").map((v) => (v ? Number(v) : undefined));
  return { width, height };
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
