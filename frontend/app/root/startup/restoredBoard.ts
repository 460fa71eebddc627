// A graph board restored at start-up, drawn by the page's entry from its file while the
// application's code loads: the frame made when the front end was built (./FirstBoardFrame) with the
// open tabs put in, and the board's nodes and edges as the canvas draws them. It lies over the
// root and gives way when the canvas draws the same board or the root shows something else
// (graph/canvas/firstFrame.ts). Until the root is up it holds the presses on it (the root would
// drop them), then lets every press through to the root.
import { VISIBLE_ONLY_ABOVE, nodeSize } from "../../../graph/canvas/canvasRules";
import { visibleAreaOf } from "../../../graph/canvas/canvasCovers";
import { keepsSavedViewport } from "../../../graph/canvas/savedViewport";
import { FIRST_BOARD_LAYER, dropFirstBoard, drawGraph, element, isPlainNode } from "../../../graph/canvas/firstFrame";
import type { BoardViewport, GraphEdge, GraphNode } from "../../../model/types";
import { readSetting } from "../../../settings/settingsStore";
import { shouldWarmUp } from "../../../ai/warmUp";
import { readBoardFile } from "../../../vault/boardFile";
import { holdPresses, type HeldPress } from "./heldPress";
import { showsGraphBoard, type StartupFailure, type StartupReads, type VaultFolderRead } from "../../workspace/startupReads";

/** The id of the template element that holds the frame in the entry page. */
export const FIRST_BOARD_TEMPLATE = "tvo-first-board";
/** The id of the canvas background's dot pattern in the frame. */
export const FIRST_BOARD_DOTS = "tvo-first-board-dots";
/** The kinds of the tabs in the frame, one each: the others are drawn as the first. */
export const PROTO_TAB_KINDS = ["board", "transcript", "celestial"] as const;
/** The frame's tab of `kind` carries this name. */
export const protoTabName = (kind: string) => `\u2063${kind}\u2063`;

/** Longest the drawn board waits for the canvas: past it the root shows what it has. */
const LONGEST_UP_MS = 10_000;
/** The canvas background's dots (the canvas's `Background`). */
const DOT_GAP = 22;
const DOT_SIZE = 1.5;

/** What the drawn board shows: the restored board's tabs, place and graph. */
export interface BoardToDraw {
  boardId: string;
  tabs: { name: string; kind: string; emoji?: string; active: boolean }[];
  viewport: BoardViewport;
  nodes: GraphNode[];
  edges: GraphEdge[];
}

/**
 * The board start-up restores, when the entry can draw it as the canvas will: a graph board
 * with its saved place, plain nodes only and no topic drawn apart, not so large that the canvas
 * draws only what its view shows, the first run's dialog done.
 */
export function boardToDraw(folder: VaultFolderRead | StartupFailure, text: string | null): BoardToDraw | null {
  if (!("path" in folder) || !folder.usable || folder.failure || !folder.restored || !showsGraphBoard(folder) || text === null) return null;
  if (!readSetting("tessivo_onboarding_done")) return null;
  const read = readBoardFile(text);
  if (!read?.hasData) return null;
  const { nodes, edges, boardViewport, topics = [] } = read.snapshot;
  if (!boardViewport || topics.length > 0 || nodes.length > VISIBLE_ONLY_ABOVE || !nodes.every(isPlainNode)) return null;
  const { openTabIds, activeBoardId } = folder.restored;
  const tabs = openTabIds.flatMap((id) => {
    const b = folder.scanned.find((s) => s.id === id);
    return b ? [{ name: b.name, kind: b.kind, emoji: b.emoji, active: id === activeBoardId }] : [];
  });
  return { boardId: activeBoardId, tabs, viewport: boardViewport, nodes, edges };
}

function fillTabs(layer: HTMLElement, tabs: BoardToDraw["tabs"]): void {
  const strip = layer.querySelector(".tvo-tabstrip-inner");
  const protos = [...layer.querySelectorAll<HTMLElement>(".tvo-tab")];
  if (!strip) return;
  const protoOf = (kind: string) => protos.find((p) => p.title === protoTabName(kind)) ?? protos[0];
  const newTab = strip.querySelector(".tvo-new-tab");
  for (const t of tabs) {
    const tab = protoOf(t.kind).cloneNode(true) as HTMLElement;
    tab.title = t.name;
    tab.classList.toggle("active", t.active);
    tab.setAttribute("aria-selected", String(t.active));
    const name = tab.querySelector(".tvo-tab-name");
    if (name) name.textContent = t.name;
    const close = tab.querySelector<HTMLElement>(".tvo-tab-close");
    if (close) {
      close.classList.toggle("shown", t.active);
      close.tabIndex = t.active ? 0 : -1;
      close.setAttribute("aria-label", `${t.name} を閉じる`);
    }
    const icon = tab.querySelector(".tvo-tab-icon");
    if (icon && t.emoji) icon.replaceChildren(element("span", "tvo-tab-emoji", undefined, t.emoji));
    strip.insertBefore(tab, newTab);
  }
  for (const p of protos) p.remove();
}

function placeBackground(layer: HTMLElement, { x, y, zoom }: BoardViewport): void {
  const gap = DOT_GAP * zoom || 1;
  const r = (DOT_SIZE * zoom) / 2;
  const pattern = layer.querySelector(`#${FIRST_BOARD_DOTS}`);
  pattern?.setAttribute("x", String(x % gap));
  pattern?.setAttribute("y", String(y % gap));
  pattern?.setAttribute("width", String(gap));
  pattern?.setAttribute("height", String(gap));
  pattern?.setAttribute("patternTransform", `translate(${-gap / 2},${-gap / 2})`);
  const dot = pattern?.querySelector("circle");
  for (const a of ["cx", "cy", "r"]) dot?.setAttribute(a, String(r));
}

/** A drawn board until the root is up. */
export interface DrawnBoard {
  /** The root is up: the board lets presses through to it from now on. Gives the last press it
   *  held, for the root to make again on its own view. */
  release(): HeldPress | null;
}

/** Draws `board` over the root from the frame in the entry page. */
export function drawFirstBoard(board: BoardToDraw): DrawnBoard | null {
  const template = document.getElementById(FIRST_BOARD_TEMPLATE);
  if (!(template instanceof HTMLTemplateElement) || document.getElementById(FIRST_BOARD_LAYER)) return null;
  const layer = element("div", "tvo-first-board");
  layer.id = FIRST_BOARD_LAYER;
  layer.setAttribute("aria-hidden", "true");
  layer.dataset.board = board.boardId;
  layer.append(template.content.cloneNode(true));
  fillTabs(layer, board.tabs);
  // The frame is built with a warming dot; without a warm-up to come the engine reads running.
  if (!shouldWarmUp()) layer.querySelector(".tvo-ai-dot")?.classList.replace("loading", "running");
  const { x, y, zoom } = board.viewport;
  const viewport = layer.querySelector<HTMLElement>(".react-flow__viewport");
  if (viewport) viewport.style.transform = `translate(${x}px, ${y}px) scale(${zoom})`;
  placeBackground(layer, board.viewport);
  document.body.append(layer);
  // A saved place that shows none of the nodes is not where the canvas opens the board.
  const boxes = board.nodes.map((n) => ({ x: n.position.x, y: n.position.y, width: nodeSize(n).w, height: nodeSize(n).h }));
  if (!keepsSavedViewport(board.viewport, boxes, visibleAreaOf(layer.querySelector<HTMLElement>(".tvo-canvas"), true))) {
    layer.remove();
    return null;
  }
  const nodes = layer.querySelector(".react-flow__nodes");
  const edges = layer.querySelector(".react-flow__edges");
  try {
    if (nodes && edges) drawGraph(nodes, edges, board.nodes, board.edges);
  } catch {
    // What the file holds is the canvas's to show.
    layer.remove();
    return null;
  }
  layer.dataset.drawnAt = String(performance.now());
  setTimeout(dropFirstBoard, LONGEST_UP_MS);
  layer.classList.add("holding");
  const presses = holdPresses(layer);
  return {
    release() {
      layer.classList.remove("holding");
      return presses.release();
    },
  };
}

/**
 * Once the settings and the vault are read: draws the restored board when it can be drawn and
 * `still()` says the root has not begun yet. Null when none was drawn.
 */
export async function drawRestoredBoard(reads: StartupReads, still: () => boolean): Promise<DrawnBoard | null> {
  await reads.settings;
  // The first run's dialog comes first: no board is drawn, and the root need not wait.
  if (!readSetting("tessivo_onboarding_done")) return null;
  const folder = await reads.vault;
  if (!("path" in folder) || !folder.activeText || !showsGraphBoard(folder)) return null;
  const text = await folder.activeText;
  const board = boardToDraw(folder, text);
  return board && still() ? drawFirstBoard(board) : null;
}

