// The selection toolbar's choices and placement, apart from the view.
import type { EdgeStyle, GraphNode, NodeTrigger } from "../model/types";

export const TRIGGER_OPTIONS: readonly { id: NodeTrigger | null; label: string; color: string }[] = [
  { id: null, label: "デフォルト", color: "rgb(168, 168, 178)" },
  { id: "anchor", label: "アンカー", color: "rgb(108, 76, 255)" },
  { id: "branch", label: "分岐", color: "rgb(77, 124, 255)" },
  { id: "contrast", label: "対比", color: "rgb(255, 107, 138)" },
  { id: "summary", label: "まとめ", color: "rgb(34, 197, 94)" },
];

export function swatchChoice(n: GraphNode): NodeTrigger | null {
  return "customAccent" in n.data && n.data.customAccent !== undefined ? n.data.customAccent : n.data.trigger ?? null;
}

export function sizeIsLarge(n: GraphNode): boolean {
  const custom = n.data.customLarge;
  return typeof custom === "boolean" ? custom : n.data.trigger === "anchor";
}

export function styleForEdgeOption(id: NodeTrigger | null): EdgeStyle {
  const o = TRIGGER_OPTIONS.find((t) => t.id === id)!;
  return { stroke: o.color, strokeWidth: id === null ? 1.35 : 1.5, opacity: id === null ? 0.5 : 1 };
}

export function isEdgeDashed(e: { style?: EdgeStyle } | undefined): boolean {
  const d = e?.style?.strokeDasharray;
  return typeof d === "string" && d !== "none";
}

interface EdgeLike {
  source: string;
  target: string;
}

/** The canvas point the toolbar's bottom centre sits over, and the gap above it. */
export function selectionAnchor(
  selNodes: readonly GraphNode[],
  selEdges: readonly EdgeLike[],
  all: readonly GraphNode[],
): { x: number; y: number; gap: number } | null {
  if (selNodes.length > 0) {
    let left = Infinity;
    let right = -Infinity;
    let top = Infinity;
    for (const n of selNodes) {
      left = Math.min(left, n.position.x);
      right = Math.max(right, n.position.x + (n.measured?.width ?? 180));
      top = Math.min(top, n.position.y);
    }
    return { x: (left + right) / 2, y: top, gap: 4 };
  }
  for (const e of selEdges) {
    const s = all.find((n) => n.id === e.source);
    const t = all.find((n) => n.id === e.target);
    if (s && t) return { x: (s.position.x + t.position.x) / 2 + 90, y: (s.position.y + t.position.y) / 2, gap: 6 };
  }
  return null;
}
