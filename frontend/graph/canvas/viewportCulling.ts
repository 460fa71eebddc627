// A large board hands the flow only the nodes around the view. The flow draws every node it
// has not measured yet, so an imported log of thousands of lines would otherwise mount (and
// measure, then drop) every one of its nodes at once.
import type { Edge, Node } from "@xyflow/react";
import { nodeSize } from "../layout";
import type { GraphNode } from "../../model/types";

export interface FlowRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The view in flow units from the flow's transform and its size in pixels. */
export function viewRect(transform: readonly [number, number, number], width: number, height: number): FlowRect {
  const [tx, ty, zoom] = transform;
  const z = zoom > 0 ? zoom : 1;
  return { x: -tx / z, y: -ty / z, width: Math.max(width, 1) / z, height: Math.max(height, 1) / z };
}

/**
 * A key that changes only when the view has moved half a view or zoomed by a quarter step, so
 * that panning does not recompute the kept nodes every frame.
 */
export function viewCell(view: FlowRect): string {
  const cx = Math.floor(view.x / (view.width / 2));
  const cy = Math.floor(view.y / (view.height / 2));
  const zoomStep = Math.round(Math.log2(view.width) * 4);
  return `${cx}:${cy}:${zoomStep}`;
}

/** The view of `transform` widened by `px` screen pixels on every side, in flow units. */
export function viewWithMargin(transform: readonly [number, number, number], width: number, height: number, px: number): FlowRect {
  const view = viewRect(transform, width, height);
  const m = px / (transform[2] > 0 ? transform[2] : 1);
  return { x: view.x - m, y: view.y - m, width: view.width + 2 * m, height: view.height + 2 * m };
}

/** The area kept around the view of a cell: the view widened by one view on every side. */
export function keptArea(view: FlowRect): FlowRect {
  return { x: view.x - view.width, y: view.y - view.height, width: view.width * 3, height: view.height * 3 };
}

function boxOf(n: Node): { w: number; h: number } {
  const measuredW = n.measured?.width ?? n.width;
  const measuredH = n.measured?.height ?? n.height;
  if (measuredW !== undefined && measuredH !== undefined) return { w: measuredW, h: measuredH };
  const s = nodeSize(n as unknown as GraphNode);
  return { w: measuredW ?? s.width, h: measuredH ?? s.height };
}

/** Whether the node's box (at `at`, its flow position) meets `area`. */
export function meetsArea(n: Node, area: FlowRect, at: { x: number; y: number } = n.position): boolean {
  const { w, h } = boxOf(n);
  return at.x < area.x + area.width && at.x + w > area.x && at.y < area.y + area.height && at.y + h > area.y;
}

/**
 * The nodes whose boxes meet `area`, with the selected and live ones, and the edges between
 * kept nodes. Nodes and edges keep their order.
 */
export function cullToArea<N extends Node, E extends Edge>(
  nodes: readonly N[],
  edges: readonly E[],
  area: FlowRect,
): { nodes: N[]; edges: E[] } {
  const kept: N[] = [];
  const ids = new Set<string>();
  for (const n of nodes) {
    if (meetsArea(n, area) || n.selected || n.dragging || n.data?.isLive) {
      kept.push(n);
      ids.add(n.id);
    }
  }
  return { nodes: kept, edges: edges.filter((e) => ids.has(e.source) && ids.has(e.target)) };
}
