// Log entries dropped from the sidebar become manual nodes where they land.
import { useEffect } from "react";
import type { Node, ReactFlowInstance } from "@xyflow/react";
import { useGraphStore } from "../graphStore";

export function useLogDrop(flow: ReactFlowInstance<Node>): void {
  useEffect(
    () =>
      useGraphStore.subscribe((state, before) => {
        const d = state.logDrop;
        if (!d || d === before.logDrop) return;
        const p = flow.screenToFlowPosition({ x: d.clientX, y: d.clientY });
        state.addManualNode(p, d.text, d.trigger);
      }),
    [flow],
  );
}
