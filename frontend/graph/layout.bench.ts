import { bench, describe } from "vitest";
import { meetingGraph } from "../test/bench/graphs";
import { layoutTree } from "./layout";

const NOW = 1_800_000_000_000;
const GAPS = { V_GAP: 44, SIBLING_GAP: 16, H_GAP: 28 };

describe("layoutTree", () => {
  for (const n of [100, 1000, 5000]) {
    const g = meetingGraph(n, NOW);
    bench(`${n} nodes`, () => {
      layoutTree(g.nodes, g.edges, { now: NOW, gaps: GAPS });
    });
  }
});
