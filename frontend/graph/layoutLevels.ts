// Depth levels for nodes the layout finds without one.
import type { GraphEdge, GraphNode, NodeLevel } from "../model/types";

const LEVELS: NodeLevel[] = ["ROOT", "AGENDA", "DETAIL", "EVIDENCE"];

/** Gives nodes without a level their depth level once; replaces those records in `list`. */
export function assignLevels(list: GraphNode[], edges: readonly GraphEdge[]): void {
  if (!list.some((n) => !n.data.isLive && !n.data.level)) return;
  const members = new Set<string>();
  for (const n of list) if (!n.data.isLive) members.add(n.id);
  const parent = new Map<string, string>();
  for (const e of edges) {
    if (e.data?.kind === "review" || parent.has(e.target)) continue;
    if (members.has(e.source) && members.has(e.target)) parent.set(e.target, e.source);
  }
  const depth = new Map<string, number>();
  const depthOf = (start: string): number => {
    const chain: string[] = [];
    const onChain = new Set<string>();
    let cur: string | undefined = start;
    let base = -1;
    while (cur !== undefined) {
      const known = depth.get(cur);
      if (known !== undefined) {
        base = known;
        break;
      }
      if (onChain.has(cur)) break; // a cycle: the node where it closes counts as a root
      chain.push(cur);
      onChain.add(cur);
      cur = parent.get(cur);
    }
    for (let k = chain.length - 1; k >= 0; k--) {
      base += 1;
      depth.set(chain[k], base);
    }
    return depth.get(start)!;
  };
  for (let i = 0; i < list.length; i++) {
    const n = list[i];
    if (n.data.isLive || n.data.level) continue;
    const d = depthOf(n.id);
    list[i] = { ...n, data: { ...n.data, level: LEVELS[Math.min(d, 3)] } };
  }
}
