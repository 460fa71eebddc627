// A written meeting log turned into a rule-based graph: one node per line, parents
// from the lines' triggers in reading order. Pure; the import flow applies the result.
import { ParentTracker } from "./analysis/parentTracker";
import { ruleBasedNodes } from "./analysis/ruleBasedNodes";
import { layoutTree } from "./layout";
import type { EdgeStyle, GraphEdge, GraphNode, LogEntry } from "./types";

export const IMPORT_FILTERS = [{ name: "テキスト", extensions: ["txt", "md"] }];
export const IMPORT_EDGE_STYLE: EdgeStyle = { stroke: "var(--border-strong)", strokeWidth: 1.5 };

export const importLogId = (k: number) => `imp-${k}`;
export const importNodeId = (k: number) => `imp-node-${k}`;

/** The lines worth importing: trimmed, without empty lines and "#" comment lines. */
export function importLines(text: string): string[] {
  return text
    .split("\n")
    .map((line) => line.trim())
    .filter((line) => line !== "" && !line.startsWith("#"));
}

export function importConfirmMessage(lineCount: number): string {
  return `${lineCount}行のログを読み込んでグラフ化します。\n現在のボードは消去されます。`;
}

export interface ImportedGraph {
  nodes: GraphNode[];
  edges: GraphEdge[];
  logIdToNodeId: Record<string, string>;
  entries: LogEntry[];
}

export type Layout = (nodes: readonly GraphNode[], edges: readonly GraphEdge[]) => { nodes: GraphNode[]; edges: GraphEdge[] };

/** The graph and log of the lines, laid out; line k (1-based) becomes "imp-k" and "imp-node-k". */
export function buildImportGraph(lines: readonly string[], layout: Layout = layoutTree): ImportedGraph {
  const tracker = new ParentTracker();
  const nodes: GraphNode[] = [];
  const edges: GraphEdge[] = [];
  const logIdToNodeId: Record<string, string> = {};
  const entries: LogEntry[] = [];
  lines.forEach((line, i) => {
    const k = i + 1;
    const logId = importLogId(k);
    const nodeId = importNodeId(k);
    const trigger = ruleBasedNodes(line)[0]?.trigger ?? null;
    const parentLogId = tracker.getParentId(trigger, logId);
    nodes.push({
      id: nodeId,
      type: "tessivoNode",
      position: { x: 0, y: 0 },
      data: { label: line, trigger, lockedByUser: false, logId, utteranceId: logId },
    });
    const parentNodeId = parentLogId === null ? undefined : logIdToNodeId[parentLogId];
    if (parentNodeId !== undefined) {
      edges.push({
        id: `e-${parentNodeId}-${nodeId}`,
        source: parentNodeId,
        target: nodeId,
        sourceHandle: "bottom",
        targetHandle: "top",
        style: IMPORT_EDGE_STYLE,
      });
    }
    logIdToNodeId[logId] = nodeId;
    entries.push({ id: logId, text: line, trigger, nodeIds: [nodeId] });
  });
  const laid = layout(nodes, edges);
  return { nodes: laid.nodes, edges: laid.edges, logIdToNodeId, entries };
}
