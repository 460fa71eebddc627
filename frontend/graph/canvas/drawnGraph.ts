// What the canvas component is handed: the display graph with the active entry's
// nodes marked, supernodes where the user dragged them, and the hover and
// proximity-preview edges.
import type { Node } from "@xyflow/react";
import type { GraphEdge } from "../../model/types";
import type { DisplayGraph, ProximityTarget } from "./canvasRules";
import { withHandleBounds } from "./nodeHandleBounds";
import { SUPERNODE_H, SUPERNODE_W } from "./viewportFit";

export const PREVIEW_ID = "__proximity_preview__";
export const SUPERNODE_PREFIX = "super-";

/** A supernode's place and selection while the user holds it elsewhere. */
export type SupernodeOverrides = Record<string, { x: number; y: number; selected?: boolean }>;

export function isSupernodeId(id: string): boolean {
  return id.startsWith(SUPERNODE_PREFIX);
}

export function drawnNodes(display: DisplayGraph, activeLogId: string | null | undefined, overrides: SupernodeOverrides): Node[] {
  const out: Node[] = [];
  for (const n of display.nodes) {
    const active = !!activeLogId && (n.data.utteranceId === activeLogId || n.data.logId === activeLogId);
    out.push(withHandleBounds(active ? { ...n, data: { ...n.data, isActive: true } } : n));
  }
  for (const s of display.supernodes) {
    const o = overrides[s.id];
    out.push({
      id: s.id,
      type: "topicSupernode",
      position: o ? { x: o.x, y: o.y } : s.position,
      width: SUPERNODE_W,
      height: SUPERNODE_H,
      data: s.data,
      selected: o?.selected,
    });
  }
  return out;
}

export function drawnEdges(edges: GraphEdge[], hoveredId: string | null, preview: ProximityTarget | null): GraphEdge[] {
  let out = edges;
  if (hoveredId) {
    out = out.map((e) => (e.source === hoveredId || e.target === hoveredId ? { ...e, data: { ...e.data, hovered: true } } : e));
  }
  if (!preview) return out;
  return [
    ...out,
    {
      id: PREVIEW_ID,
      source: preview.source,
      target: preview.target,
      sourceHandle: preview.sourceHandle,
      targetHandle: preview.targetHandle,
      type: "elegant",
      selectable: false,
      focusable: false,
      deletable: false,
      style: { stroke: "var(--accent)", strokeWidth: 1, opacity: 0.35 },
      data: { isPreview: true } as GraphEdge["data"],
    },
  ];
}
