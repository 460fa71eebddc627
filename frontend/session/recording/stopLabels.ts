// What the stop sequence reads off the graph: the labels for the title request
// and the words of the stop summary.
import type { GraphNode } from "../../model/types";
import { isCountedNode } from "./topics";

/** Names that new boards get; only such a board is retitled after a stop. */
export const DEFAULT_BOARD_NAME_PATTERN = /^(ボード|議事録|天体) \d+$/;
export const TITLE_LABEL_LIMIT = 12;

function trimmedLabels(nodes: readonly GraphNode[]): string[] {
  const out: string[] = [];
  for (const n of nodes) {
    if (!isCountedNode(n)) continue;
    const label = (n.data.label ?? "").trim();
    if (label !== "") out.push(label);
  }
  return out;
}

/** Up to 12 labels of the graph in graph order. */
export function titleLabels(nodes: readonly GraphNode[]): string[] {
  return trimmedLabels(nodes).slice(0, TITLE_LABEL_LIMIT);
}

/** The mascot's words after a stop, or null when the graph has no labelled node. */
export function stopSummaryText(nodes: readonly GraphNode[]): string | null {
  const distinct = [...new Set(trimmedLabels(nodes))];
  const n = distinct.length;
  if (n === 0) return null;
  const head = n >= 3 ? `今回の会話、${n} ノードに整理したよ。` : `${n} つの論点が残ったね。`;
  return `${head}「${distinct.slice(0, 3).join("」「")}」あたりが芯かな。`;
}
