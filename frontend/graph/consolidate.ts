// Groups of duplicate nodes: equal labels, similar labels, or one label inside the
// other when the shorter has at least 3 characters. Pure; the graph store merges them.
import { labelSimilarity, similarityTokens } from "../text/tokens";
import { isImageNode } from "./layout";
import type { GraphNode } from "../model/types";

export type LabelSimilarity = (a: string, b: string) => number;

export interface DuplicateGroup {
  ids: string[];
  label: string;
}

export const DEFAULT_CONSOLIDATION_THRESHOLD = 0.62;
/** The shorter of two labels must have this many units for containment to count. */
export const MIN_CONTAINED_LENGTH = 3;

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

class UnionFind {
  private readonly parent: number[];
  constructor(size: number) {
    this.parent = Array.from({ length: size }, (_, i) => i);
  }
  find(i: number): number {
    let r = i;
    while (this.parent[r] !== r) r = this.parent[r];
    while (this.parent[i] !== r) {
      const next = this.parent[i];
      this.parent[i] = r;
      i = next;
    }
    return r;
  }
  same(a: number, b: number): boolean {
    return this.find(a) === this.find(b);
  }
  /** The root of a comes to point at the root of b. */
  join(a: number, b: number): void {
    const ra = this.find(a);
    const rb = this.find(b);
    if (ra !== rb) this.parent[ra] = rb;
  }
}

const contains = (a: string, b: string) => {
  const [shorter, longer] = a.length <= b.length ? [a, b] : [b, a];
  return shorter.length >= MIN_CONTAINED_LENGTH && longer.includes(shorter);
};

/** Every pair compared with the given similarity. */
function joinAllPairs(labels: readonly string[], threshold: number, similarity: LabelSimilarity, uf: UnionFind) {
  for (let i = 0; i < labels.length; i++) {
    for (let j = i + 1; j < labels.length; j++) {
      const a = labels[i];
      const b = labels[j];
      if (a === b || similarity(a, b) >= threshold || contains(a, b)) uf.join(i, j);
    }
  }
}

function pushTo<K>(index: Map<K, number[]>, key: K, value: number) {
  const list = index.get(key);
  if (list) list.push(value);
  else index.set(key, [value]);
}

/** The fewest shared tokens that make a set of `size` tokens similar enough; above `size`: never. */
function fewestShared(size: number, threshold: number): number {
  let s = Math.max(1, Math.ceil(threshold * size));
  while (s > 1 && (s - 1) / size >= threshold) s--;
  while (s <= size && s / size < threshold) s++;
  return s;
}

/**
 * Joins the pairs whose shared tokens over the larger set reach the threshold. With tokens
 * ordered rarest first, two sets that share `s` tokens share one among the first
 * size - s + 1 of each, so only those prefixes are indexed and probed, and a token that
 * nearly every label holds is seldom in a prefix.
 */
function joinSimilarByPrefix(tokenSets: readonly Set<string>[], threshold: number, uf: UnionFind) {
  const frequency = new Map<string, number>();
  for (const set of tokenSets) for (const t of set) frequency.set(t, (frequency.get(t) ?? 0) + 1);
  const rarestFirst = (a: string, b: string) => frequency.get(a)! - frequency.get(b)! || (a < b ? -1 : a > b ? 1 : 0);
  const byToken = new Map<string, number[]>();
  const seenBy = new Int32Array(tokenSets.length).fill(-1);
  tokenSets.forEach((mine, i) => {
    const prefix = [...mine].sort(rarestFirst).slice(0, mine.size - fewestShared(mine.size, threshold) + 1);
    for (const t of prefix) {
      for (const j of byToken.get(t) ?? []) {
        if (seenBy[j] === i) continue;
        seenBy[j] = i;
        // Already one group: comparing them again joins nothing.
        if (uf.same(i, j)) continue;
        const theirs = tokenSets[j];
        let shared = 0;
        for (const u of mine) if (theirs.has(u)) shared++;
        if (shared / Math.max(mine.size, theirs.size) >= threshold) uf.join(j, i);
      }
    }
    for (const t of prefix) pushTo(byToken, t, i);
  });
}

/**
 * The same joins as comparing every pair with the label similarity, found through indexes:
 * similar labels share a token among their rarest ones, and a contained label's every three-unit piece occurs in the
 * longer one. Only pairs that share a token or a piece are compared.
 */
function joinIndexedPairs(labels: readonly string[], threshold: number, uf: UnionFind) {
  const firstOfLabel = new Map<string, number>();
  labels.forEach((label, i) => {
    const first = firstOfLabel.get(label);
    if (first === undefined) firstOfLabel.set(label, i);
    else uf.join(first, i);
  });

  joinSimilarByPrefix(labels.map(similarityTokens), threshold, uf);

  const byPiece = new Map<string, number[]>();
  labels.forEach((label, i) => {
    const pieces = new Set<string>();
    for (let k = 0; k + MIN_CONTAINED_LENGTH <= label.length; k++) pieces.add(label.slice(k, k + MIN_CONTAINED_LENGTH));
    pieces.forEach((p) => pushTo(byPiece, p, i));
  });
  labels.forEach((label, i) => {
    if (label.length < MIN_CONTAINED_LENGTH) return;
    let rarest: number[] | undefined;
    for (let k = 0; k + MIN_CONTAINED_LENGTH <= label.length; k++) {
      const list = byPiece.get(label.slice(k, k + MIN_CONTAINED_LENGTH))!;
      if (!rarest || list.length < rarest.length) rarest = list;
    }
    for (const j of rarest!) {
      if (j !== i && labels[j].length > label.length && !uf.same(i, j) && labels[j].includes(label)) uf.join(i, j);
    }
  });
}

/**
 * Groups of two or more, in order of first appearance; each with the longest trimmed label
 * (the earliest among equally long ones). Without `similarity`, or with the text analysis's
 * `labelSimilarity`, the pairs are found through indexes rather than by comparing every pair.
 */
export function findDuplicateGroups(
  nodes: readonly GraphNode[],
  threshold: number = DEFAULT_CONSOLIDATION_THRESHOLD,
  similarity?: LabelSimilarity,
): DuplicateGroup[] {
  const cands = consolidationCandidates(nodes);
  if (cands.length < 2) return [];
  const labels = cands.map((n) => n.data.label.trim());
  const uf = new UnionFind(cands.length);
  // The indexes stand for the analysis similarity only. With a threshold of 0 or less every
  // pair is similar, and the token index would miss pairs.
  if ((similarity && similarity !== labelSimilarity) || !(threshold > 0)) {
    joinAllPairs(labels, threshold, similarity ?? labelSimilarity, uf);
  } else {
    joinIndexedPairs(labels, threshold, uf);
  }

  const byRoot = new Map<number, number[]>();
  cands.forEach((_, i) => pushTo(byRoot, uf.find(i), i));
  const groups: DuplicateGroup[] = [];
  for (const members of byRoot.values()) {
    if (members.length < 2) continue;
    let label = labels[members[0]];
    for (const m of members) if (labels[m].length > label.length) label = labels[m];
    groups.push({ ids: members.map((m) => cands[m].id), label });
  }
  return groups;
}
