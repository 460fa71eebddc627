// Home-view previews of the boards whose snapshot is in memory.
import { cutText } from "../../graph/textCut";
import type { BoardMeta, BoardSnapshot, GraphNode } from "../../graph/types";

export interface BoardPreview {
  nodeCount: number;
  topLabels: string[];
  transcriptPreview?: string;
}

function countable(n: GraphNode): boolean {
  return !n.data.isLive && !n.data.isSticker && !n.data.imageData;
}

export function previewOf(snapshot: BoardSnapshot): BoardPreview {
  const nodes = snapshot.nodes.filter(countable);
  const topLabels = nodes
    .filter((n) => n.data.trigger || n.data.label)
    .slice(0, 5)
    .map((n) => cutText(n.data.label ?? "", 24))
    .filter((l) => l !== "");
  const p: BoardPreview = { nodeCount: nodes.length, topLabels };
  const md = snapshot.transcript?.markdown;
  if (md) p.transcriptPreview = cutText(md.replace(/\s+/g, " ").trim(), 80);
  return p;
}

/** Previews of every board with a snapshot; the active board's from `activeSnapshot`. */
export function computePreviews(
  boards: readonly BoardMeta[],
  snapshots: Readonly<Record<string, BoardSnapshot>>,
  activeId: string,
  activeSnapshot: BoardSnapshot,
): Record<string, BoardPreview> {
  const out: Record<string, BoardPreview> = {};
  for (const b of boards) {
    const s = b.id === activeId ? activeSnapshot : snapshots[b.id];
    if (s) out[b.id] = previewOf(s);
  }
  return out;
}
