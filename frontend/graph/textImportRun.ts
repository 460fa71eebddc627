// The text-file import as the pipeline runs it: choose, read, confirm, reset, build, apply.
import { open } from "../platform/dialog";
import { readTextFile } from "../platform/fs";
import { useGraphStore } from "./graphStore";
import { buildImportGraph, IMPORT_FILTERS, importConfirmMessage, importLines, type ImportedGraph } from "./textImport";
import type { LogEntry } from "./types";

export interface TextImportDeps {
  askConfirm: (message: string) => Promise<boolean>;
  /** The pipeline's reset of its recording state (idle, no entries, counters 0, tracking cleared). */
  resetRecording: () => void;
  setImporting: (importing: boolean) => void;
  setEntries: (entries: LogEntry[]) => void;
  onLogReset: () => void;
  /** Resolves with the chosen path, or null when cancelled. */
  chooseFile?: () => Promise<string | null>;
  readText?: (path: string) => Promise<string>;
  /** Puts the graph into the graph store (one step, no undo point). */
  applyGraph?: (graph: Pick<ImportedGraph, "nodes" | "edges" | "logIdToNodeId">) => void;
}

/** The open-file dialog for one text file. */
export async function chooseTextFile(): Promise<string | null> {
  const picked = await open({ multiple: false, directory: false, filters: IMPORT_FILTERS });
  if (Array.isArray(picked)) return picked[0] ?? null;
  return picked;
}

function applyToGraphStore(graph: Pick<ImportedGraph, "nodes" | "edges" | "logIdToNodeId">): void {
  useGraphStore.getState().replaceGraph(graph);
}

/**
 * Runs the import; resolves true when a graph was imported. A cancelled dialog, an unreadable
 * file, a file without lines or a declined confirmation change nothing.
 */
export async function runTextImport(deps: TextImportDeps): Promise<boolean> {
  const choose = deps.chooseFile ?? chooseTextFile;
  const read = deps.readText ?? readTextFile;
  const apply = deps.applyGraph ?? applyToGraphStore;

  let lines: string[];
  try {
    const path = await choose();
    if (!path) return false;
    lines = importLines(await read(path));
  } catch {
    return false;
  }
  if (lines.length === 0) return false;
  if (!(await deps.askConfirm(importConfirmMessage(lines.length)))) return false;

  deps.resetRecording();
  apply({ nodes: [], edges: [], logIdToNodeId: {} });
  deps.setImporting(true);
  try {
    // Let the panel show that an import runs before the work blocks the page.
    await new Promise((resolve) => setTimeout(resolve, 0));
    const graph = buildImportGraph(lines);
    apply(graph);
    deps.setEntries(graph.entries);
    deps.onLogReset();
    return true;
  } catch {
    return false;
  } finally {
    deps.setImporting(false);
  }
}
