// The overlap pass of the layout: later nodes move down until no grown boxes meet.
import type { GraphNode } from "../model/types";
import type { NodeSize } from "./layout";

const OVERLAP_X = 24;
const OVERLAP_Y = 14;
const BUCKET = 256;

/**
 * Each node, in list order, moves straight down below every earlier node its grown box
 * overlaps, later comparisons using its new place. Same result as comparing with every
 * earlier node; a sweep over x-buckets skips the ones that cannot overlap: an earlier
 * node whose grown bottom lies above this node's sorted top can never meet it or a later
 * node, since nodes only move down and the list is sorted by y.
 */
export function resolveOverlaps(sorted: readonly GraphNode[], sizeOf: (n: GraphNode) => NodeSize): GraphNode[] {
  const out: GraphNode[] = [];
  const x = new Float64Array(sorted.length);
  const y = new Float64Array(sorted.length);
  const w = new Float64Array(sorted.length);
  const h = new Float64Array(sorted.length);
  const buckets = new Map<number, number[]>();
  const candidates: number[] = [];
  const seen = new Uint32Array(sorted.length);
  for (let i = 0; i < sorted.length; i++) {
    const n = sorted[i];
    const s = sizeOf(n);
    x[i] = n.position.x;
    y[i] = n.position.y;
    w[i] = s.width;
    h[i] = s.height;
    const top = y[i];
    const first = Math.floor(x[i] / BUCKET);
    const last = Math.floor((x[i] + w[i] + OVERLAP_X) / BUCKET);
    candidates.length = 0;
    for (let b = first; b <= last; b++) {
      const list = buckets.get(b);
      if (!list) continue;
      let keep = 0;
      for (const j of list) {
        if (y[j] + h[j] + OVERLAP_Y <= top) continue; // above the sweep line for good
        list[keep++] = j;
        if (seen[j] !== i + 1) {
          seen[j] = i + 1;
          candidates.push(j);
        }
      }
      list.length = keep;
    }
    candidates.sort((a, b) => a - b);
    let cy = top;
    for (const j of candidates) {
      if (
        x[i] < x[j] + w[j] + OVERLAP_X &&
        x[i] + w[i] + OVERLAP_X > x[j] &&
        cy < y[j] + h[j] + OVERLAP_Y &&
        cy + h[i] + OVERLAP_Y > y[j]
      ) {
        cy = y[j] + h[j] + OVERLAP_Y;
      }
    }
    y[i] = cy;
    out.push(cy === n.position.y ? n : { ...n, position: { x: n.position.x, y: cy } });
    for (let b = first; b <= last; b++) {
      let list = buckets.get(b);
      if (!list) buckets.set(b, (list = []));
      list.push(i);
    }
  }
  return out;
}
