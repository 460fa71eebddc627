// Whether a node is on screen (or just beside it), followed only while asked for: an entry
// burst off screen is seen by nobody, and a board opened with hundreds of nodes would
// otherwise start hundreds of them at once.
import { useReactFlowStoreApi, useViewportStore, type ViewportStore } from "@xyflow/react";
import { useCallback } from "react";
import { meetsArea, viewWithMargin } from "../viewportCulling";

/** Screen pixels beside the view that still count: a burst's particles fly that far out. */
const MARGIN_PX = 100;

export function useNodeInView(id: string, watching: boolean): boolean {
  const { nodesStore } = useReactFlowStoreApi();
  const select = useCallback(
    (s: ViewportStore) => {
      if (!watching) return false;
      const node = nodesStore.getState().nodeLookup.get(id);
      if (!node) return false;
      return meetsArea(node, viewWithMargin(s.transform, s.width, s.height, MARGIN_PX), node.internals.positionAbsolute);
    },
    [nodesStore, id, watching],
  );
  return useViewportStore(select);
}
