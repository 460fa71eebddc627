// Groups of duplicate nodes: equal labels, similar labels, or one label inside the
// other when the shorter has at least 3 characters. Pure; the graph store merges them.
import { isImageNode } from "./layout";
import type { GraphNode } from "./types";

export type LabelSimilarity = (a: string, b: string) => number;

export interface DuplicateGroup {
  ids: string[];
  label: string;
}

/** Candidate nodes: not live, sticker, image or locked, with a non-blank label, in graph order. */
export function consolidationCandidates(nodes: readonly GraphNode[]): GraphNode[] {
  return nodes.filter(
    (n) =>
      !n.data.isLive &&
      !n.data.isSticker &&
      !isImageNode(n) &&
      !n.data.lockedByUser &&
      (n.data.label ?? "").trim() !== "",
  );
}

/** Groups of two or more, in order of first appearance; each with the longest trimmed label. */
export function findDuplicateGroups(
  nodes: readonly GraphNode[],
  threshold: number,
  similarity: LabelSimilarity,
): DuplicateGroup[] {
  const cands = consolidationCandidates(nodes);
  if (cands.length < 2) return [];
  const parent = cands.map((_, i) => i);
  const find = (i: number): number => {
    let r = i;
    while (parent[r] !== r) r = parent[r];
    while (parent[i] !== r) {
      const next = parent[i];
      parent[i] = r;
      i = next;
    }
    return r;
  };
  const labels = cands.map((n) => n.data.label.trim());
  for (let i = 0; i < cands.length; i++) {
    for (let j = i + 1; j < cands.length; j++) {
      const a = labels[i];
      const b = labels[j];
      let join = a === b;
      if (!join) {
        const shorter = a.length <= b.length ? a : b;
        const longer = shorter === a ? b : a;
        join = similarity(a, b) >= threshold || (shorter.length >= 3 && longer.includes(shorter));
      }
      if (join) {
        const ra = find(i);
        const rb = find(j);
        if (ra !== rb) parent[ra] = rb;
      }
    }
  }
  const byRoot = new Map<number, number[]>();
  cands.forEach((_, i) => {
    const r = find(i);
    let g = byRoot.get(r);
    if (!g) byRoot.set(r, (g = []));
    g.push(i);
  });
  const groups: DuplicateGroup[] = [];
  for (const members of byRoot.values()) {
    if (members.length < 2) continue;
    let label = labels[members[0]];
    for (const m of members) if (labels[m].length > label.length) label = labels[m];
    groups.push({ ids: members.map((m) => cands[m].id), label });
  }
  return groups;
}
