import { describe, expect, it } from "vitest";
import { systemClock } from "./clock";
import { createViewState } from "./pipelineView";

describe("the log entries a batch writes", () => {
  it("are one change of the log: entries of the batch rewritten in place, new ones appended, the rest kept as they were", () => {
    const view = createViewState(systemClock);
    for (let i = 1; i <= 5; i++) view.logPlain(`u-${i}`, `発言${i}`);
    view.upsertLogEntry({ id: "u-2", text: "発言2", trigger: null, nodeIds: ["n-0"], provisional: false, batchId: "batch-0" });
    const before = view.get().entries;
    let changes = 0;
    view.subscribe(() => changes++);
    view.upsertLogEntries([
      { id: "u-4", text: "発言4", trigger: null, nodeIds: ["n-1"], provisional: false, batchId: "batch-1" },
      { id: "u-2", text: "言い直し", trigger: null, nodeIds: [], provisional: false },
      { id: "u-6", text: "新しい発言", trigger: null, nodeIds: ["n-1"], provisional: false, batchId: "batch-1" },
    ]);
    const after = view.get().entries;
    expect(changes).toBe(1);
    expect(after.map((e) => [e.id, e.text, e.nodeIds, e.batchId])).toEqual([
      ["u-1", "発言1", [], undefined],
      ["u-2", "言い直し", [], undefined],
      ["u-3", "発言3", [], undefined],
      ["u-4", "発言4", ["n-1"], "batch-1"],
      ["u-5", "発言5", [], undefined],
      ["u-6", "新しい発言", ["n-1"], "batch-1"],
    ]);
    // An absent batch id clears the stored one; untouched entries stay the same records.
    expect("batchId" in after[1]).toBe(false);
    for (const i of [0, 2, 4]) expect(after[i]).toBe(before[i]);
    expect(before.map((e) => e.id)).toEqual(["u-1", "u-2", "u-3", "u-4", "u-5"]);
  });
});
