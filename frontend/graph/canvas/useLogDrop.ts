// Log entries dropped from the sidebar become manual nodes where they land.
import { useEffect } from "react";
import type { Node, ReactFlowInstance } from "@xyflow/react";
import { useGraphStore } from "../graphStore";
import { LOG_DROP_EVENT } from "../LogSidebarModel";
import type { NodeTrigger } from "../../model/types";

export function useLogDrop(flow: ReactFlowInstance<Node>): void {
  useEffect(() => {
    const onLogDrop = (e: Event) => {
      const d = (e as CustomEvent).detail as { text?: string; trigger?: NodeTrigger | null; clientX?: number; clientY?: number } | undefined;
      if (!d || typeof d.text !== "string" || typeof d.clientX !== "number" || typeof d.clientY !== "number") return;
      const p = flow.screenToFlowPosition({ x: d.clientX, y: d.clientY });
      useGraphStore.getState().addManualNode(p, d.text, d.trigger ?? null);
    };
    window.addEventListener(LOG_DROP_EVENT, onLogDrop);
    return () => window.removeEventListener(LOG_DROP_EVENT, onLogDrop);
  }, [flow]);
}
