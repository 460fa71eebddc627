import { describe, expect, it } from "vitest";
import type { GraphNodeData, TopicRecord } from "../../model/types";
import { levelPercent, pipNodes, pipTitle } from "./pipContent";

const node = (id: string, topicId: string | undefined, extra: Partial<GraphNodeData> = {}) => ({
  id,
  data: { label: id, trigger: null, topicId, ...extra } as GraphNodeData,
});
const topic = (id: string, label: string) => ({ id, label, createdAt: 0, collapsed: false }) as TopicRecord;

describe("mini view content", () => {
  it("lists the last four plain nodes of the last topic", () => {
    const nodes = [
      node("a", "t1"),
      node("b", "t2"),
      node("c", "t2"),
      node("s", "t2", { isSticker: true }),
      node("i", "t2", { imageData: "data:" }),
      node("d", "t2"),
      node("e", "t2"),
      node("f", "t2"),
      node("live-node", "t2", { isLive: true }),
    ];
    expect(pipNodes(nodes, [topic("t1", "A"), topic("t2", "B")]).map((n) => n.id)).toEqual(["c", "d", "e", "f"]);
    expect(pipNodes(nodes, []).map((n) => n.id)).toEqual(["c", "d", "e", "f"]);
  });

  it.each([
    [[topic("t", "予算")], false, false, "予算"],
    [[], true, false, "話題が決まる前"],
    [[], false, true, "聞いてるよ…"],
    [undefined, false, false, "話し始めてね"],
  ])("titles %# as %s", (topics, hasNodes, recording, want) => {
    expect(pipTitle(topics as TopicRecord[] | undefined, hasNodes as boolean, recording as boolean)).toBe(want);
  });

  it("scales the level bar so 0.0005 RMS fills it", () => {
    expect([0, 0.0001, 0.00025, 0.0005, 0.01].map(levelPercent)).toEqual([0, 20, 50, 100, 100]);
  });
});
