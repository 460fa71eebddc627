// The text-file import as the pipeline runs it: choose, read, confirm, reset, build, apply.
import { open } from "../platform/dialog";
import { readTextFile } from "../platform/fs";
import { errorKind } from "../platform/ipc";
import { useGraphStore } from "./graphStore";
import { buildImportGraphInSlices, IMPORT_FILTERS, importConfirmMessage, importLines, type ImportedGraph } from "./textImport";
import type { LogEntry } from "../model/types";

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
  /** Lines analysed so far while the import runs; null once it has ended. */
  setProgress?: (progress: ImportProgress | null) => void;
  /** Tells the user why a chosen file was not imported. */
  notify?: (text: string) => void;
  /** Hands the event loop back between slices of lines. */
  pause?: () => Promise<void>;
}

export interface ImportProgress {
  done: number;
  total: number;
}

/** Said when the chosen file lies outside the folders the page may read. */
export const IMPORT_OUTSIDE_FOLDERS_MESSAGE =
  "このファイルは読み込めません。読み込めるのはホームフォルダ内のファイルだけです。ホームフォルダ内に置いてから選んでください。";

const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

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
  } catch (e) {
    if (errorKind(e) === "scope-refused") deps.notify?.(IMPORT_OUTSIDE_FOLDERS_MESSAGE);
    return false;
  }
  if (lines.length === 0) return false;
  if (!(await deps.askConfirm(importConfirmMessage(lines.length)))) return false;

  deps.resetRecording();
  apply({ nodes: [], edges: [], logIdToNodeId: {} });
  deps.setImporting(true);
  try {
    const pause = deps.pause ?? nextTask;
    const graph = await buildImportGraphInSlices(lines, pause, (done, total) => deps.setProgress?.({ done, total }));
    // Laying out and drawing a long log are each a long task: the window paints between them.
    await pause();
    apply(graph);
    deps.setEntries(graph.entries);
    deps.onLogReset();
    return true;
  } catch {
    return false;
  } finally {
    deps.setProgress?.(null);
    deps.setImporting(false);
  }
}
