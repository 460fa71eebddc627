// A written meeting log turned into a rule-based graph: one node per line, parents
// from the lines' triggers in reading order. Pure; the import flow applies the result.
import { ParentTracker } from "../text/parentTracker";
import { ruleBasedNodes } from "../text/ruleBasedNodes";
import { layoutTree } from "./layout";
import type { EdgeStyle, GraphEdge, GraphNode, LogEntry } from "../model/types";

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

/** Lines analysed between two looks at the event loop. */
export const IMPORT_SLICE_LINES = 400;

/**
 * The graph and log of the lines before layout, built a slice at a time: each yield is the
 * number of lines done. Line k (1-based) becomes "imp-k" and "imp-node-k". The nodes carry
 * `now` as their update time, so that the layout draws the lines' tree.
 */
function* importSteps(lines: readonly string[], now: number): Generator<number, ImportedGraph> {
  const tracker = new ParentTracker();
  const nodes: GraphNode[] = [];
  const edges: GraphEdge[] = [];
  const logIdToNodeId: Record<string, string> = {};
  const entries: LogEntry[] = [];
  for (let i = 0; i < lines.length; i++) {
    if (i > 0 && i % IMPORT_SLICE_LINES === 0) yield i;
    const line = lines[i];
    const k = i + 1;
    const logId = importLogId(k);
    const nodeId = importNodeId(k);
    const trigger = ruleBasedNodes(line)[0]?.trigger ?? null;
    const parentLogId = tracker.getParentId(trigger, logId);
    nodes.push({
      id: nodeId,
      type: "tessivoNode",
      position: { x: 0, y: 0 },
      data: { label: line, trigger, lockedByUser: false, logId, utteranceId: logId, updatedAt: now },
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
  }
  return { nodes, edges, logIdToNodeId, entries };
}

function laidOut(graph: ImportedGraph, layout: Layout): ImportedGraph {
  const laid = layout(graph.nodes, graph.edges);
  return { ...graph, nodes: laid.nodes, edges: laid.edges };
}

/** The graph and log of the lines, laid out, in one go. */
export function buildImportGraph(lines: readonly string[], layout: Layout = layoutTree, now: number = Date.now()): ImportedGraph {
  const steps = importSteps(lines, now);
  let step = steps.next();
  while (!step.done) step = steps.next();
  return laidOut(step.value, layout);
}

/**
 * The same graph, handing the event loop back after every slice of lines (`pause`) and
 * reporting the lines done, so that the window keeps answering through a long file.
 */
export async function buildImportGraphInSlices(
  lines: readonly string[],
  pause: () => Promise<void>,
  onProgress: (done: number, total: number) => void,
  layout: Layout = layoutTree,
  now: number = Date.now(),
): Promise<ImportedGraph> {
  const steps = importSteps(lines, now);
  onProgress(0, lines.length);
  await pause();
  let step = steps.next();
  while (!step.done) {
    onProgress(step.value, lines.length);
    await pause();
    step = steps.next();
  }
  onProgress(lines.length, lines.length);
  await pause();
  return laidOut(step.value, layout);
}
