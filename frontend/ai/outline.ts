// The outline of the graph in position codes ("1", "1-2", "1-2-3") that the
// extraction call shows the model, and the way back from a code to a node.
import type { GraphEdge, GraphNode } from "../model/types";

export interface Outline {
  /** The outline lines, or "なし" for an empty graph. */
  text: string;
  codeToId: Map<string, string>;
}

/** Nodes (live and sticker nodes already removed) and all edges; only structure edges make parents. */
export function treeCodes(nodes: readonly GraphNode[], edges: readonly GraphEdge[]): Outline {
  const codeToId = new Map<string, string>();
  if (nodes.length === 0) return { text: "なし", codeToId };
  const present = new Set(nodes.map((n) => n.id));
  const parentOf = new Map<string, string>();
  const children = new Map<string, string[]>();
  for (const e of edges) {
    if (e.data?.kind !== "structure") continue;
    if (!present.has(e.source) || !present.has(e.target) || parentOf.has(e.target)) continue;
    parentOf.set(e.target, e.source);
    const list = children.get(e.source);
    if (list) list.push(e.target);
    else children.set(e.source, [e.target]);
  }
  const labelOf = new Map(nodes.map((n) => [n.id, n.data.label] as const));
  const lines: string[] = [];
  // Depth-first with an explicit stack, so a deep chain cannot overflow the call stack.
  const roots = nodes.filter((n) => !parentOf.has(n.id)).map((n) => n.id);
  const stack: { id: string; code: string; depth: number }[] = [];
  for (let i = roots.length - 1; i >= 0; i--) stack.push({ id: roots[i], code: String(i + 1), depth: 0 });
  while (stack.length > 0) {
    const { id, code, depth } = stack.pop()!;
    if (codeToId.has(code)) continue;
    codeToId.set(code, id);
    lines.push("  ".repeat(depth) + code + ". " + (labelOf.get(id) ?? ""));
    const kids = children.get(id) ?? [];
    for (let k = kids.length - 1; k >= 0; k--) stack.push({ id: kids[k], code: `${code}-${k + 1}`, depth: depth + 1 });
  }
  return { text: lines.join("\n"), codeToId };
}

/** The code without its last part; null for a one-part code. */
export function parentCode(code: string): string | null {
  const i = code.lastIndexOf("-");
  return i < 0 ? null : code.slice(0, i);
}

/** The node of the nearest coded ancestor of `code` (never the code itself), or null. */
export function nodeForCode(code: string, codeToId: ReadonlyMap<string, string>): string | null {
  for (let c = parentCode(code); c !== null; c = parentCode(c)) {
    const id = codeToId.get(c);
    if (id !== undefined) return id;
  }
  return null;
}
