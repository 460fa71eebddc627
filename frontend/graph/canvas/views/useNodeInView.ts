// Whether a node is on screen (or just beside it) when its view first shows: an entry burst off
// screen is seen by nobody, and a board opened with hundreds of nodes would otherwise mount
// hundreds of them at once. Read once, without following the view: the board's viewport is in
// place from its first frame.
import { useReactFlowStoreApi } from "@xyflow/react";
import { useState } from "react";
import { meetsArea, viewWithMargin } from "../viewportCulling";

/** Screen pixels beside the view that still count: a burst's particles fly that far out. */
const MARGIN_PX = 100;

export function useNodeInViewAtFirst(id: string, asked: boolean): boolean {
  const { nodesStore, viewportStore } = useReactFlowStoreApi();
  const [inView] = useState(() => {
    if (!asked) return false;
    const node = nodesStore.getState().nodeLookup.get(id);
    if (!node) return true;
    const { transform, width, height } = viewportStore.getState();
    // Before the canvas knows its size, the window bounds it.
    const w = width > 0 ? width : window.innerWidth;
    const h = height > 0 ? height : window.innerHeight;
    return meetsArea(node, viewWithMargin(transform, w, h, MARGIN_PX), node.internals.positionAbsolute);
  });
  return inView;
}
