import { describe, expect, it } from "vitest";
import { freshMilestones, stepMilestone, type MilestoneState } from "./milestoneTiming";

function run(steps: readonly [string, number][], start: MilestoneState = freshMilestones()): (number | null)[] {
  let st = start;
  const out: (number | null)[] = [];
  for (const [board, count] of steps) {
    const r = stepMilestone(st, board, count);
    st = r.state;
    out.push(r.milestone);
  }
  return out;
}

describe("stepMilestone", () => {
  it.each<[string, [string, number][], (number | null)[]]>([
    ["celebrates the count reaching a milestone", [["b", 4], ["b", 5], ["b", 6]], [null, 5, null]],
    ["a jump over several celebrates the smallest", [["b", 3], ["b", 30]], [null, 5]],
    ["falling back and rising again celebrates once", [["b", 5], ["b", 4], ["b", 5]], [5, null, null]],
    ["a shrinking count celebrates nothing", [["b", 12], ["b", 9]], [5, null]],
    ["each board has its own", [["a", 5], ["b", 0], ["b", 5]], [5, null, 5]],
    ["an empty board id counts as one board", [["", 5], ["", 0], ["", 5]], [5, null, null]],
  ])("%s", (_, steps, want) => {
    expect(run(steps)).toEqual(want);
  });

  it("leaves the state it was given alone", () => {
    const st = freshMilestones();
    stepMilestone(st, "b", 5);
    expect(st).toEqual({ reached: new Set(), last: 0 });
  });
});
