import { bench, describe } from "vitest";
import { useGraphStore } from "./graphStore";
import type { GraphNode } from "../model/types";

/** `count` nodes in which about three in ten repeat an earlier label with a word changed. */
function boardWithDuplicates(count: number): GraphNode[] {
  return Array.from({ length: count }, (_, i) => {
    const topic = Math.floor(i / 10) * 7 + (i % 7);
    const label = i % 10 < 7 ? `議題${topic}の予算と採用計画について` : `議題${topic}の予算と採用の計画について`;
    return { id: `node-${i}`, type: "tessivoNode", position: { x: 0, y: 0 }, data: { label, trigger: null } };
  });
}

describe("consolidateDuplicates", () => {
  for (const n of [2000, 5000]) {
    const nodes = boardWithDuplicates(n);
    bench(
      `${n} nodes`,
      () => {
        // Setting the nodes costs next to nothing (no view listens here).
        useGraphStore.setState({ nodes, edges: [] });
        const { clusters } = useGraphStore.getState().consolidateDuplicates();
        if (clusters === 0) throw new Error("no duplicates found");
      },
      {
        iterations: Number(process.env.BENCH_RUNS || 3),
        time: 0,
        warmupIterations: 0,
        warmupTime: 0,
      },
    );
  }
});
