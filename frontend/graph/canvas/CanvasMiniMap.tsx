// The minimap at the top right, its nodes tinted by trigger.
import { MiniMap, type Node } from "@xyflow/react";
import type { GraphNode } from "../../model/types";

export function minimapColour(n: Node): string {
  const d = n.data as GraphNode["data"];
  if (d?.isLive) return "var(--accent)";
  switch (d?.trigger) {
    case "anchor":
      return "var(--node-anchor-border)";
    case "branch":
      return "var(--node-branch-border)";
    case "contrast":
      return "var(--node-contrast-border)";
    case "summary":
      return "var(--node-summary-border)";
    default:
      return "var(--accent-soft)";
  }
}

export function CanvasMiniMap() {
  return (
    <MiniMap
      pannable
      zoomable
      position="top-right"
      style={{ width: 180, height: 130, margin: 16 }}
      nodeColor={minimapColour}
      nodeStrokeColor="var(--accent)"
      nodeStrokeWidth={1.5}
      nodeBorderRadius={8}
      maskColor="rgba(var(--bg-app-rgb), 0.6)"
      maskStrokeColor="var(--accent)"
      maskStrokeWidth={1.5}
    />
  );
}
