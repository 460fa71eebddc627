// The nodes and edges a large board hands the flow: those around the view, recomputed only
// when the view has moved on by half its size or zoomed by a step.
import { useEqualSelector, useViewportStore, type Edge, type Node, type ViewportStore } from "@xyflow/react";
import { useMemo } from "react";
import { cullToArea, keptArea, viewCell, viewRect, type FlowRect } from "./viewportCulling";

const viewOf = (s: ViewportStore): FlowRect => viewRect(s.transform, s.width, s.height);
const sameCell = (a: FlowRect, b: FlowRect) => viewCell(a) === viewCell(b);
// A board drawn whole does not follow the view, so that panning it never renders the canvas again.
const NO_VIEW: FlowRect = { x: 0, y: 0, width: 1, height: 1 };
const noView = (): FlowRect => NO_VIEW;

export function useViewportCulling<N extends Node, E extends Edge>(
  nodes: N[],
  edges: E[],
  enabled: boolean,
): { nodes: N[]; edges: E[] } {
  const view = useViewportStore(useEqualSelector(enabled ? viewOf : noView, sameCell));
  return useMemo(() => (enabled ? cullToArea(nodes, edges, keptArea(view)) : { nodes, edges }), [enabled, nodes, edges, view]);
}
