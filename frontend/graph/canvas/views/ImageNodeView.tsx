import { NodeResizer } from "@xyflow/react";
import type { GraphNodeData } from "../../../model/types";
import { NodeHandles } from "./NodeHandles";
import { isImageData } from "./nodeLook";

/** A pasted or dropped picture, cropped to its box. */
export function ImageNodeView({ data, selected, width, height }: { data: GraphNodeData; selected: boolean; width?: number; height?: number }) {
  const src = isImageData(data.imageData) ? data.imageData : undefined;
  return (
    <div className={"tvo-image-node" + (selected ? " selected" : "")} style={{ width: width ?? 200, height: height ?? 134 }}>
      <NodeResizer isVisible={selected} minWidth={80} minHeight={60} handleClassName="tvo-resize-grip" lineClassName="tvo-resize-line" />
      <NodeHandles />
      {src ? <img src={src} alt="" draggable={false} /> : <div className="tvo-image-missing" />}
    </div>
  );
}
