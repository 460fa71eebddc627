import { beforeEach, describe, expect, it } from "vitest";
import { emptySnapshot } from "../../model/boards";
import { resetBoardStore, useBoardStore } from "../boardStore";
import { createTopicTracker } from "./topicTracker";
import type { GraphNode, TopicRecord } from "../../model/types";

const BOARD = "board-1-abcde";
let graphNodes: GraphNode[] = [];

function node(id: string, topicId: string, extra: Partial<GraphNode["data"]> = {}): GraphNode {
  return { id, type: "tessivoNode", position: { x: 0, y: 0 }, data: { label: id, trigger: null, topicId, ...extra } };
}

const topics = (): TopicRecord[] => useBoardStore.getState().snapshots[BOARD]?.topics ?? [];

beforeEach(() => {
  graphNodes = [];
  resetBoardStore();
  useBoardStore.setState({
    boards: [{ id: BOARD, name: "ボード 1", kind: "board", createdAt: 1, updatedAt: 1 }],
    openTabIds: [BOARD],
    activeBoardId: BOARD,
  });
});

describe("opening topics", () => {
  it("opens the first topic on the first final, labelled from its words, even without a snapshot", () => {
    const t = createTopicTracker(() => graphNodes);
    t.step("えーと、では予算の話をしましょう", 1000);
    expect(topics()).toEqual([{ id: t.state.currentTopicId, label: "予算", createdAt: 1000 }]);
    expect(t.state.currentTopicId).toMatch(/^topic-1000-[0-9a-z]{5}$/);
  });

  it("opens on a shift phrase or 10 s of silence, and otherwise continues", () => {
    const t = createTopicTracker(() => graphNodes);
    t.step("予算の件です", 1000);
    t.step("予算はまだ足りません", 5000);
    expect(topics()).toHaveLength(1);
    t.step("それで次にリリース日程", 9000);
    expect(topics().map((x) => x.label)).toEqual(["予算", "リリース日程"]);
    t.step("品質について", 19000);
    expect(topics()).toHaveLength(3);
  });

  it("names a topic without content words by its number on the board", () => {
    useBoardStore.getState().saveSnapshot(BOARD, {
      ...emptySnapshot(),
      topics: [
        { id: "topic-1-aaaaa", label: "予算", createdAt: 1 },
        { id: "topic-2-bbbbb", label: "人員", createdAt: 2 },
      ],
    });
    const t = createTopicTracker(() => graphNodes);
    t.step("話は変わるけど", 1000);
    expect(topics()[2].label).toBe("話題 3");
  });

  it("collapses the previous topic only when it has two counted nodes", () => {
    const t = createTopicTracker(() => graphNodes);
    t.step("予算の件です", 1000);
    const first = t.state.currentTopicId!;
    // A live node and a sticker do not count.
    graphNodes = [node("a", first), node("live-node", first, { isLive: true }), node("s", first, { isSticker: true })];
    t.step("ところで人員の件", 2000);
    expect(topics()[0].collapsed).toBeUndefined();
    const second = t.state.currentTopicId!;
    graphNodes = [node("b", second), node("c", second)];
    t.step("ところで品質の件", 3000);
    expect(topics().map((x) => x.collapsed)).toEqual([undefined, true, undefined]);
  });

  it("opens a new topic after the current one is marked ready, but a late batch of an older topic does not", () => {
    const t = createTopicTracker(() => graphNodes);
    t.step("予算の件です", 1000);
    const first = t.state.currentTopicId!;
    t.step("ところで人員の件", 2000);
    t.markReady(first);
    t.step("人員は三名です", 3000);
    expect(topics()).toHaveLength(2);
    t.markReady(t.state.currentTopicId!);
    t.step("人員の配置は未定", 4000);
    expect(topics()).toHaveLength(3);
    expect(t.state.topicReady).toBe(false);
  });
});

describe("collapse after a stop", () => {
  it("collapses a current topic with a node and leaves no topic current", () => {
    const t = createTopicTracker(() => graphNodes);
    t.step("予算の件です", 1000);
    graphNodes = [node("a", t.state.currentTopicId!)];
    t.collapseOnStop();
    expect(topics()[0].collapsed).toBe(true);
    expect(t.state.currentTopicId).toBeNull();
  });

  it("keeps an empty current topic open and current, so the next recording continues it", () => {
    const t = createTopicTracker(() => graphNodes);
    t.step("予算の件です", 1000);
    const id = t.state.currentTopicId;
    t.collapseOnStop();
    expect(topics()[0].collapsed).toBeUndefined();
    t.step("予算は足りません", 3000);
    expect(t.state.currentTopicId).toBe(id);
  });
});

describe("silence prompt", () => {
  it("is due once 8 s after the last final, and again only after the next final", () => {
    const t = createTopicTracker(() => graphNodes);
    expect(t.silencePromptDue(20000)).toBeNull();
    t.step("予算の件です", 1000);
    expect(t.silencePromptDue(8999)).toBeNull();
    expect(t.silencePromptDue(9000)).toBe("予算");
    expect(t.silencePromptDue(10000)).toBeNull();
    t.step("予算は足りません", 11000);
    expect(t.silencePromptDue(19000)).toBe("予算");
  });

  it("needs a current topic with a label on the active board", () => {
    const t = createTopicTracker(() => graphNodes);
    t.step("話は変わるけど", 1000);
    useBoardStore.getState().saveSnapshot(BOARD, { ...emptySnapshot(), topics: [{ id: t.state.currentTopicId!, label: "", createdAt: 1 }] });
    expect(t.silencePromptDue(10000)).toBeNull();
  });
});
