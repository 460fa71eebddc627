import { beforeEach, describe, expect, it } from "vitest";
import { resetBoardStore, useBoardStore } from "./boardStore";
import { addSpeaker, DEFAULT_SPEAKERS, emptySnapshot, speakerColor, speakerPillLabel } from "../model/boards";
import type { BoardSnapshot, RawSegment } from "../model/types";

const b = () => useBoardStore.getState();
const snap = (label: string): BoardSnapshot => ({
  ...emptySnapshot(),
  nodes: [{ id: label, type: "tessivoNode", position: { x: 0, y: 0 }, data: { label, trigger: null } }],
});
const segment = (id: string): RawSegment => ({ id, startMs: 0, endMs: 1, text: "t", speakerId: "s0", finalized: true, createdAt: 1 });

beforeEach(() => resetBoardStore());

describe("createBoard", () => {
  it("numbers default names per kind, counting the boards that exist now", () => {
    const first = b().createBoard(emptySnapshot(), "board").board;
    expect(first.name).toBe("ボード 1");
    expect(b().createBoard(emptySnapshot(), "transcript").board.name).toBe("議事録 1");
    b().createBoard(emptySnapshot(), "board");
    b().deleteBoard(first.id);
    expect(b().createBoard(emptySnapshot(), "board").board.name).toBe("ボード 2");
    expect(b().createBoard(emptySnapshot(), "celestial").board.name).toBe("天体 1");
  });

  it("stores the current snapshot under the active board and opens the new one at the right", () => {
    const a = b().createBoard(emptySnapshot()).board;
    const current = snap("state-of-a");
    const { board, snapshot } = b().createBoard(current);
    expect(board.id).toMatch(/^board-\d+-[0-9a-z]{0,5}$/);
    expect(b().snapshots[a.id]).toBe(current);
    expect(b().snapshots[board.id]).toBe(snapshot);
    expect(b().openTabIds).toEqual([a.id, board.id]);
    expect(b().activeBoardId).toBe(board.id);
  });
});

describe("tabs", () => {
  function threeTabs() {
    const ids = [0, 1, 2].map(() => b().createBoard(emptySnapshot()).board.id);
    return ids;
  }

  it.each([
    [1, 0],
    [0, 1],
  ])("closing the active tab at %i activates the tab at %i of the old list", (closed, expected) => {
    const ids = threeTabs();
    b().switchBoard(ids[closed], emptySnapshot());
    const result = b().closeBoard(ids[closed], snap("closing"));
    expect(result.newActiveBoardId).toBe(ids[expected]);
    expect(b().openTabIds).toEqual(ids.filter((_, i) => i !== closed));
  });

  it("closing the last tab shows the home view", () => {
    const id = b().createBoard(emptySnapshot()).board.id;
    expect(b().closeBoard(id, emptySnapshot())).toEqual({ newActiveBoardId: "", snapshot: null });
    expect(b().activeBoardId).toBe("");
  });

  it("closing another tab stores the active board's current state", () => {
    const [x, , z] = threeTabs();
    const current = snap("z-now");
    const result = b().closeBoard(x, current);
    expect(result).toEqual({ newActiveBoardId: z, snapshot: current });
  });

  it("switching stores the current state, stamps the old board and appends the target's tab", () => {
    const a = b().createBoard(emptySnapshot()).board;
    const c = b().createBoard(emptySnapshot()).board;
    b().closeBoard(a.id, emptySnapshot());
    const current = snap("c-now");
    const result = b().switchBoard(a.id, current);
    expect(b().snapshots[c.id]).toBe(current);
    expect(b().boards.find((x) => x.id === c.id)!.updatedAt).toBeGreaterThanOrEqual(c.updatedAt);
    expect(b().openTabIds).toEqual([c.id, a.id]);
    expect(result).toBe(b().snapshots[a.id]);
  });

  it("deleting the active board without other tabs opens the first remaining board", () => {
    const a = b().createBoard(emptySnapshot()).board;
    const c = b().createBoard(emptySnapshot()).board;
    b().closeBoard(a.id, emptySnapshot());
    const result = b().deleteBoard(c.id);
    expect(result.newActiveBoardId).toBe(a.id);
    expect(b().openTabIds).toEqual([a.id]);
    expect(b().snapshots[c.id]).toBeUndefined();
    expect(b().deleteBoard(a.id)).toEqual({ newActiveBoardId: null, snapshot: null });
    expect(b().activeBoardId).toBe("");
  });
});

describe("duplicateBoard", () => {
  it("copies the active board's current state into a new tab without switching", () => {
    const a = b().createBoard(emptySnapshot()).board;
    b().setBoardEmoji(a.id, "🚀");
    const current = snap("unsaved");
    const copy = b().duplicateBoard(a.id, current);
    expect(copy).toMatchObject({ name: "ボード 1 のコピー", kind: "board" });
    expect(copy.emoji).toBeUndefined();
    expect(b().snapshots[copy.id]).toBe(current);
    expect(b().activeBoardId).toBe(a.id);
    expect(b().openTabIds.at(-1)).toBe(copy.id);
  });

  it("throws for an unknown board", () => {
    expect(() => b().duplicateBoard("board-1-x", emptySnapshot())).toThrow("Board board-1-x not found");
  });
});

describe("snapshot edits", () => {
  it("makes an empty snapshot for a segment, minutes or the recording flag", () => {
    b().appendRawSegment("board-1-a", segment("r1"));
    expect(b().snapshots["board-1-a"]).toEqual({ ...emptySnapshot(), rawSegments: [segment("r1")] });
    b().updateTranscriptMarkdown("board-2-b", "# 議事録");
    expect(b().snapshots["board-2-b"].transcript).toEqual({ markdown: "# 議事録", lastFormattedRawId: null, protectedRanges: [], lastFormattedAt: 0 });
    b().markBoardStartedRecording("board-3-c");
    expect(b().snapshots["board-3-c"].hasStartedRecording).toBe(true);
  });

  it("leaves boards without a snapshot alone for labels, speakers and topics", () => {
    b().updateSpeakerLabel("none", "r1", "A");
    b().setSpeakers("none", []);
    b().setTopicCollapsed("none", "t", true);
    expect(b().snapshots).toEqual({});
  });
});

describe("speakers", () => {
  it("adds up to five speakers", () => {
    let list = [...DEFAULT_SPEAKERS];
    for (let i = 0; i < 4; i++) list = addSpeaker(list);
    expect(list.map((s) => s.id)).toEqual(["s0", "s1", "s2", "s3", "s4"]);
    expect(list[4].label).toBe("Speaker 5");
  });

  it.each([
    ["s1", false, "#34c759"],
    ["s1", true, "#00e87a"],
    ["x7", false, "#ff9f0a"],
    ["guest", false, "#007aff"],
  ])("colours %s (dark %s) %s", (id, dark, colour) => {
    expect(speakerColor(DEFAULT_SPEAKERS, id, dark)).toBe(colour);
  });

  it("names an unknown speaker by the id's last character", () => {
    expect([speakerPillLabel(DEFAULT_SPEAKERS, "s0"), speakerPillLabel(DEFAULT_SPEAKERS, "s9"), speakerPillLabel(DEFAULT_SPEAKERS, "")]).toEqual(["Speaker 1", "9", "?"]);
  });
});
