// A graph board drawn by the page's entry before the canvas has loaded (app/root/startup/restoredBoard.ts):
// its nodes and edges as the canvas draws them, and the hand-over when the canvas draws the same
// board. The drawn board is one element over the root, found by its id.
import type { CSSProperties } from "react";
import type { GraphEdge, GraphNode } from "../../model/types";
import { handleBoxes, handlePoint } from "./handleGeometry";
import { edgeLook, elegantPath } from "./views/edgePath";
import { nodeFrame, stageGlow } from "./views/nodeFrame";
import { entrance } from "./views/nodeLook";

/** The id of the drawn board's element while it is up. */
export const FIRST_BOARD_LAYER = "tvo-first-board-layer";

const sizeOf = (v: unknown): number | undefined => (typeof v === "number" && v > 0 ? v : undefined);

/** A node the entry draws as the canvas would: a plain labelled node, not selected, not in a group. */
export function isPlainNode(n: GraphNode): boolean {
  const d = n.data;
  return n.type === "tessivoNode" && !!d && !d.isLive && !d.isSticker && !d.imageData && !n.selected && !n.hidden && !n.parentId;
}

const UNITLESS = new Set(["opacity", "fontWeight", "zIndex"]);

function applyStyle(el: HTMLElement | SVGElement, style: CSSProperties | undefined): void {
  for (const [key, value] of Object.entries(style ?? {}) as [string, unknown][]) {
    if (value === undefined || value === null || value === "") continue;
    // As React sets them: a number is in pixels, but for unitless and custom properties.
    const text = typeof value === "number" && !UNITLESS.has(key) && !key.startsWith("--") ? `${value}px` : String(value);
    const name = key.startsWith("--") ? key : key.replace(/[A-Z]/g, (c) => `-${c.toLowerCase()}`);
    el.style.setProperty(name, text);
  }
}

export function element(tag: string, className: string, style?: CSSProperties, text?: string): HTMLElement {
  const el = document.createElement(tag);
  if (className) el.className = className;
  applyStyle(el, style);
  if (text !== undefined) el.textContent = text;
  return el;
}

/** A node's element as the canvas draws it before the pointer comes near: frame, glow, label. */
export function nodeElement(n: GraphNode): HTMLElement {
  const d = n.data;
  const width = sizeOf(n.width) ?? sizeOf(n.style?.width);
  const height = sizeOf(n.height) ?? sizeOf(n.style?.height);
  const frame = nodeFrame(d, { selected: false, editing: false, width, height });
  const outer = element("div", `react-flow__node react-flow__node-tessivoNode nopan selectable draggable${n.className ? ` ${n.className}` : ""}`);
  outer.dataset.id = n.id;
  applyStyle(outer, { zIndex: 0, ...n.style, width, height, transform: `translate(${n.position.x}px, ${n.position.y}px)`, pointerEvents: "all", visibility: "visible" });
  const wrap = element("div", frame.wrapClass, frame.wrapStyle);
  const stage = d.analysisStage as string | undefined;
  const glow = stage ? stageGlow(stage, d.tone as string | undefined) : null;
  if (glow) wrap.append(element("div", glow.className, glow.style));
  const box = element("div", frame.nodeClass);
  box.title = "ダブルクリックで編集";
  applyStyle(box, frame.nodeStyle);
  if (frame.thumb) {
    const img = element("img", "tvo-node-thumb");
    img.setAttribute("alt", "");
    img.setAttribute("draggable", "false");
    img.setAttribute("src", frame.thumb);
    box.append(img);
  }
  const row = element("div", "tvo-node-row");
  if (d.emoji) row.append(element("span", "tvo-node-emoji", undefined, String(d.emoji)));
  row.append(element("span", "tvo-node-label", frame.labelStyle, d.label));
  if (frame.source) {
    const open = document.createElement("button");
    open.setAttribute("type", "button");
    open.className = "nodrag tvo-node-source";
    open.title = "出典を開く";
    open.textContent = "↗";
    row.append(open);
  }
  box.append(row);
  wrap.append(box);
  if (d.splitFromNodeId) wrap.append(element("span", "tvo-node-split-dot"));
  outer.append(wrap);
  return outer;
}

const SVG = "http://www.w3.org/2000/svg";

function svg(tag: string, attrs: Record<string, string | number | undefined>): SVGElement {
  const el = document.createElementNS(SVG, tag);
  for (const [k, v] of Object.entries(attrs)) if (v !== undefined) el.setAttribute(k, String(v));
  return el;
}

/** An edge's curve and end dots as the canvas draws them, the curve still hidden: it fades in. */
function edgeElement(e: GraphEdge, from: { x: number; y: number; side: string }, to: { x: number; y: number; side: string }): { group: SVGElement; curve: SVGElement } {
  const look = edgeLook(e.data?.kind, false, e.style?.strokeDasharray, false, false);
  const group = svg("g", { class: "react-flow__edge react-flow__edge-elegant nopan selectable", "data-id": e.id });
  const curve = svg("path", {
    d: elegantPath(from.x, from.y, from.side, to.x, to.y, to.side),
    fill: "none",
    class: "react-flow__edge-path tvo-tentacle-edge",
    "stroke-dasharray": look.dash,
    "stroke-linecap": "round",
    "stroke-linejoin": "round",
  });
  applyStyle(curve, { stroke: e.style?.stroke || "var(--accent)", strokeWidth: 0, opacity: 0, transition: "opacity 320ms ease, stroke-width 240ms ease" });
  curve.dataset.width = String(look.width);
  curve.dataset.opacity = String(look.opacity);
  group.append(curve);
  for (const p of [from, to]) {
    const dot = svg("g", { "pointer-events": "none" });
    dot.append(svg("circle", { cx: p.x, cy: p.y, r: 3.6, fill: "var(--accent)", opacity: 0.85 }));
    dot.append(svg("circle", { cx: p.x, cy: p.y, r: 2.2, fill: "rgba(255,255,255,0.55)", opacity: 0.55 }));
    group.append(dot);
  }
  return { group, curve };
}

/**
 * Draws `nodes` into the canvas's node layer `nodesEl` and, once they are laid out (an edge
 * meets its node's sides), `edges` into `edgesEl`; the curves fade in as the canvas's do.
 * The nodes' layer must be in the document.
 */
export function drawGraph(nodesEl: Element, edgesEl: Element, nodes: readonly GraphNode[], edges: readonly GraphEdge[]): void {
  const drawn = new Map<string, { node: GraphNode; el: HTMLElement }>();
  for (const n of nodes) {
    const el = nodeElement(n);
    drawn.set(n.id, { node: n, el });
    nodesEl.append(el);
  }
  const layer = svg("svg", {});
  layer.style.zIndex = "0";
  const curves: SVGElement[] = [];
  const end = (at: { node: GraphNode; el: HTMLElement }, type: "source" | "target", id: string | null | undefined) => {
    const w = sizeOf(at.node.measured?.width) ?? at.el.offsetWidth;
    const h = sizeOf(at.node.measured?.height) ?? at.el.offsetHeight;
    const scale = entrance(at.node.data).scale.at(-1) ?? 1;
    const boxes = handleBoxes(w, h, scale).filter((b) => b.type === type);
    const box = boxes.find((b) => b.id === id) ?? boxes[0];
    return { ...handlePoint(at.node.position.x, at.node.position.y, box), side: box.position };
  };
  for (const e of edges) {
    const s = drawn.get(e.source);
    const t = drawn.get(e.target);
    if (!s || !t || e.hidden) continue;
    const { group, curve } = edgeElement(e, end(s, "source", e.sourceHandle), end(t, "target", e.targetHandle));
    layer.append(group);
    curves.push(curve);
  }
  edgesEl.append(layer);
  requestAnimationFrame(() => {
    for (const c of curves) applyStyle(c, { strokeWidth: Number(c.dataset.width), opacity: Number(c.dataset.opacity) });
  });
}

/** Whether a drawn board is up (the canvas's first render then shows its edges at once). */
export function firstBoardShown(): boolean {
  return document.getElementById(FIRST_BOARD_LAYER) !== null;
}

/** Takes the drawn board away. */
export function dropFirstBoard(): void {
  document.getElementById(FIRST_BOARD_LAYER)?.remove();
}

/** How long the entrance goes on after the canvas takes over from the drawn board. */
const HANDOVER_MS = 2500;

/**
 * The canvas draws `boardId` in this frame: a drawn board of it gives way, its nodes' entrance
 * going on where the drawn one had come to rather than starting again.
 */
export function takeOverFirstBoard(boardId: string): void {
  const layer = document.getElementById(FIRST_BOARD_LAYER);
  if (!layer) return;
  layer.remove();
  if (layer.dataset.board !== boardId) return;
  const html = document.documentElement;
  html.style.setProperty("--tvo-handover-delay", `${-Math.round(performance.now() - Number(layer.dataset.drawnAt))}ms`);
  html.classList.add("tvo-handover");
  setTimeout(() => {
    html.classList.remove("tvo-handover");
    html.style.removeProperty("--tvo-handover-delay");
  }, HANDOVER_MS);
}
