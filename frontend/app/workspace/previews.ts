// Home-view previews: of the boards whose snapshot is in memory, else of what their file holds.
import { cutText } from "../../model/textCut";
import type { BoardMeta, BoardSnapshot, GraphNode } from "../../model/types";
import type { BoardFileSummary, ScannedBoard } from "../../vault/vaultFiles";

export interface BoardPreview {
  nodeCount: number;
  topLabels: string[];
  transcriptPreview?: string;
}

function countable(n: GraphNode): boolean {
  return !n.data.isLive && !n.data.isSticker && !n.data.imageData;
}

/** The preview of what a board file holds, as the scan summarised it. */
export function previewOfSummary(summary: BoardFileSummary): BoardPreview {
  const topLabels = summary.labels.map((l) => cutText(l, 24)).filter((l) => l !== "");
  const p: BoardPreview = { nodeCount: summary.nodeCount, topLabels };
  if (summary.minutes) p.transcriptPreview = cutText(summary.minutes.replace(/\s+/g, " ").trim(), 80);
  return p;
}

export function previewOf(snapshot: BoardSnapshot): BoardPreview {
  const nodes = snapshot.nodes.filter(countable);
  const labels = nodes
    .filter((n) => n.data.trigger || n.data.label)
    .slice(0, 5)
    .map((n) => n.data.label ?? "");
  const summary: BoardFileSummary = { nodeCount: nodes.length, labels };
  const md = snapshot.transcript?.markdown;
  if (md) summary.minutes = md;
  return previewOfSummary(summary);
}

/** Previews of every board: of its snapshot (the active board's from `activeSnapshot` when
 *  given), else of its file as last scanned; a board with neither gets none. */
export function computePreviews(
  boards: readonly BoardMeta[],
  snapshots: Readonly<Record<string, BoardSnapshot>>,
  activeId: string,
  activeSnapshot: BoardSnapshot | null,
  fromFiles: Readonly<Record<string, BoardPreview>> = {},
): Record<string, BoardPreview> {
  const out: Record<string, BoardPreview> = {};
  for (const b of boards) {
    const s = b.id === activeId && activeSnapshot ? activeSnapshot : snapshots[b.id];
    if (s) out[b.id] = previewOf(s);
    else if (fromFiles[b.id]) out[b.id] = fromFiles[b.id];
  }
  return out;
}

/** The previews of the boards' files, as a scan found them. */
export function filePreviewsOf(scanned: readonly ScannedBoard[]): Record<string, BoardPreview> {
  const out: Record<string, BoardPreview> = {};
  for (const b of scanned) out[b.id] = previewOfSummary(b.summary);
  return out;
}
