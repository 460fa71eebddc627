import { describe, expect, it } from "vitest";
import { freshMilestones, stepMilestone, type MilestoneState } from "./milestoneTiming";

/** Steps of [board, times a stored graph was shown, count]. */
function run(steps: readonly [string, number, number][], start: MilestoneState = freshMilestones()): (number | null)[] {
  let st = start;
  const out: (number | null)[] = [];
  for (const [board, shown, count] of steps) {
    const r = stepMilestone(st, board, shown, count);
    st = r.state;
    out.push(r.milestone);
  }
  return out;
}

describe("stepMilestone", () => {
  it.each<[string, [string, number, number][], (number | null)[]]>([
    ["celebrates the count reaching a milestone", [["b", 1, 0], ["b", 1, 4], ["b", 1, 5], ["b", 1, 6]], [null, null, 5, null]],
    ["a jump over several celebrates the smallest", [["b", 1, 3], ["b", 1, 30]], [null, 5]],
    ["falling back and rising again celebrates once", [["b", 1, 0], ["b", 1, 5], ["b", 1, 4], ["b", 1, 5]], [null, 5, null, null]],
    ["a shrinking count celebrates nothing", [["b", 1, 0], ["b", 1, 12], ["b", 1, 9]], [null, 5, null]],
    ["a board opened with 12 nodes celebrates nothing, its growth past 25 does", [["b", 1, 12], ["b", 1, 13], ["b", 1, 25]], [null, null, 25]],
    ["nodes arriving with the board's stored graph are no growth", [["b", 1, 0], ["b", 2, 12], ["b", 2, 14]], [null, null, null]],
    ["the count a switch finds is where the new board counts from", [["a", 1, 3], ["b", 1, 3], ["b", 2, 30], ["b", 2, 50]], [null, null, null, 50]],
    ["a board shown again celebrates its milestones afresh", [["a", 1, 0], ["a", 1, 5], ["b", 2, 0], ["a", 3, 0], ["a", 3, 5]], [null, 5, null, null, 5]],
  ])("%s", (_, steps, want) => {
    expect(run(steps)).toEqual(want);
  });

  it("leaves the state it was given alone", () => {
    const st = stepMilestone(freshMilestones(), "b", 1, 0).state;
    stepMilestone(st, "b", 1, 5);
    expect(st).toEqual({ reached: new Set(), last: 0, board: "b", shown: 1 });
  });
});
