import { expect, it } from "vitest";
import { ParentTracker } from "./parentTracker";
import type { Trigger } from "./triggers";

const parents = (tracker: ParentTracker, items: [Trigger | null, string][]) =>
  items.map(([trigger, id]) => tracker.getParentId(trigger, id));

it("chains anchors, makes consecutive branches siblings and hangs summaries on the anchor", () => {
  const t = new ParentTracker();
  expect(
    parents(t, [
      ["anchor", "1"],
      [null, "2"],
      ["branch", "3"],
      ["branch", "4"],
      ["summary", "5"],
    ]),
  ).toEqual([null, "1", "1", "1", "1"]);
});

it("falls back to the last item when no anchor or earlier parent exists", () => {
  const t = new ParentTracker();
  expect(
    parents(t, [
      [null, "a"],
      [null, "b"],
      ["contrast", "c"],
      ["branch", "d"],
      [null, "e"],
      ["summary", "f"],
      ["anchor", "g"],
      ["contrast", "h"],
    ]),
  ).toEqual([null, "a", "a", "a", "d", "e", null, "g"]);
});

it("forgets everything on reset", () => {
  const t = new ParentTracker();
  parents(t, [
    ["anchor", "1"],
    ["branch", "2"],
  ]);
  t.reset();
  expect([t.rootId, t.lastId, t.lastParentId, t.branchParentId]).toEqual([null, null, null, null]);
  expect(t.getParentId("summary", "3")).toBeNull();
});
