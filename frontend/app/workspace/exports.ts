// JSON and PNG exports of a board, through the save dialog.
import { useBoardStore } from "../../session/boardStore";
import { useGraphStore } from "../../graph/graphStore";
import type { BoardSnapshot, GraphEdge, GraphNode, LogEntry } from "../../model/types";
import { save } from "../../platform/dialog";
import { base64ToBytes, writeFile, writeTextFile } from "../../platform/fs";
import { errorText } from "../../platform/ipc";
import { readBoardFile } from "../../vault/boardFile";
import { getVaultPath } from "../../vault/vaultFolder";
import { readBoardFileText } from "../../vault/vaultFiles";
import { activeLogEntries } from "./snapshotBridge";

export const PNG_EXPORT_FAILED = "PNG の書き出しに失敗しました:\n";
export const JSON_EXPORT_FAILED = "JSON の書き出しに失敗しました:\n";

export interface ExportedBoard {
  boardName: string;
  exportedAt: string;
  nodes: GraphNode[];
  edges: GraphEdge[];
  entries: LogEntry[];
}

function alertUser(text: string): void {
  if (typeof window !== "undefined" && typeof window.alert === "function") window.alert(text);
}

/** A board name as a file name: no path separators. */
function exportFileName(name: string, ext: string): string {
  return `${name.replace(/[/\\]/g, "-")}.${ext}`;
}

function defaultPath(name: string, ext: string): string {
  const vault = getVaultPath();
  const file = exportFileName(name, ext);
  return vault ? `${vault}/${file}` : file;
}

/** The exported record of a board: live state for the active board, else its snapshot or file. */
export async function exportedBoard(boardId: string, now: number = Date.now()): Promise<ExportedBoard> {
  const boards = useBoardStore.getState();
  const board = boards.boards.find((b) => b.id === boardId);
  let nodes: GraphNode[];
  let edges: GraphEdge[];
  let entries: LogEntry[];
  if (boardId === boards.activeBoardId) {
    const g = useGraphStore.getState();
    nodes = g.nodes;
    edges = g.edges;
    entries = activeLogEntries();
  } else {
    let snapshot: BoardSnapshot | null = boards.snapshots[boardId] ?? null;
    if (!snapshot) {
      const vault = getVaultPath();
      const text = vault ? await readBoardFileText(vault, boardId) : null;
      snapshot = text ? (readBoardFile(text)?.snapshot ?? null) : null;
    }
    nodes = snapshot?.nodes ?? [];
    edges = snapshot?.edges ?? [];
    entries = snapshot?.entries ?? [];
  }
  return { boardName: board?.name ?? "board", exportedAt: new Date(now).toISOString(), nodes, edges, entries };
}

/** Save dialog, then the board as pretty JSON. Cancel does nothing; a failure is shown. */
export async function exportBoardJson(boardId: string): Promise<void> {
  try {
    const content = await exportedBoard(boardId);
    const path = await save({
      defaultPath: defaultPath(content.boardName, "json"),
      filters: [{ name: "Tessivo Board", extensions: ["json"] }],
    });
    if (!path) return;
    await writeTextFile(path, JSON.stringify(content, null, 2));
  } catch (e) {
    alertUser(JSON_EXPORT_FAILED + errorText(e));
  }
}

/**
 * Save dialog, then the graph canvas as a PNG file; nothing when no canvas was ever shown.
 * `render` is the canvas's PNG data URL of itself (rejecting with "canvas not ready" when
 * unmounted), null before a canvas was shown.
 */
export async function exportBoardPng(render: (() => Promise<string>) | null): Promise<void> {
  if (!render) return;
  try {
    const boards = useBoardStore.getState();
    const name = boards.boards.find((b) => b.id === boards.activeBoardId)?.name ?? "board";
    const path = await save({
      defaultPath: defaultPath(name, "png"),
      filters: [{ name: "PNG Image", extensions: ["png"] }],
    });
    if (!path) return;
    const url = await render();
    await writeFile(path, base64ToBytes(url.replace(/^data:image\/png;base64,/, "")));
  } catch (e) {
    alertUser(PNG_EXPORT_FAILED + errorText(e));
  }
}
