import { describe, expect, it } from "vitest";
import { heldNow, initialWorkspaceState, isOurs, nextWorkspaceState, type WorkspaceEvent, type WorkspaceState } from "./workspaceState";

const after = (...events: WorkspaceEvent[]): WorkspaceState => events.reduce(nextWorkspaceState, initialWorkspaceState);
const landed = (id: string, name: string, written = true): WorkspaceEvent => ({ type: "save-landed", id, name, written });

describe("the workspace's state record", () => {
  it.each<[string, WorkspaceEvent[], boolean]>([
    ["a board made in this run and not written", [{ type: "board-made", id: "b" }], true],
    ["a board written while the pass runs", [{ type: "board-made", id: "b" }, landed("b", "x")], true],
    ["a board written before the next pass began", [landed("b", "x"), { type: "pass-began" }], false],
    ["a board whose save found its file gone", [{ type: "pass-began" }, landed("b", "x", false)], false],
    ["a board made and deleted again", [{ type: "board-made", id: "b" }, { type: "board-dropped", id: "b" }], false],
  ])("%s: a scan that misses its file keeps it (%s)", (_what, events, ours) => {
    expect(isOurs(after(...events), "b")).toBe(ours);
  });

  it("a new name waits until a write carrying that name lands, not one started before the rename", () => {
    const renamedTwice = after({ type: "board-renamed", id: "b", name: "一" }, { type: "board-renamed", id: "b", name: "二" });
    expect(nextWorkspaceState(renamedTwice, landed("b", "一")).pendingNames.get("b")).toBe("二");
    expect(nextWorkspaceState(renamedTwice, landed("b", "二")).pendingNames.has("b")).toBe(false);
    expect(nextWorkspaceState(renamedTwice, landed("b", "二", false)).pendingNames.get("b")).toBe("二");
  });

  it("a landed write ends a failing save and an away folder; a failure alone leaves the folder's state", () => {
    const failing = after({ type: "save-failed" }, { type: "vault-away", away: true });
    expect([failing.saveFailing, failing.away]).toEqual([true, true]);
    const back = nextWorkspaceState(failing, landed("b", "x", false));
    expect([back.saveFailing, back.away]).toEqual([false, false]);
    expect(after({ type: "save-failed" }).away).toBe(false);
  });

  it("reads nest: saving waits until the last one ends", () => {
    const s = after({ type: "read-began" }, { type: "read-began" }, { type: "read-ended" });
    expect(s.reading).toBe(1);
    expect(nextWorkspaceState(s, { type: "read-ended" }).reading).toBe(0);
  });

  describe("a board held back from its file", () => {
    const nodes = [{ id: "n" }];
    const edges: unknown[] = [];
    const held = (untilRead: boolean) => after({ type: "file-shown", id: "b", held: { id: "b", nodes, edges, untilRead } });

    it.each([
      ["the graph it was shown with", false, { nodes, edges }, { held: true, lift: false }],
      ["a changed graph: the user's edit is written", false, { nodes: [...nodes], edges }, { held: false, lift: true }],
      ["a changed graph while the vault was away: it waits for its file", true, { nodes: [], edges }, { held: true, lift: false }],
    ])("with %s", (_what, untilRead, graph, expected) => {
      expect(heldNow(held(untilRead), "b", graph)).toEqual(expected);
      expect(heldNow(held(untilRead), "other", graph)).toEqual({ held: false, lift: false });
    });

    it("is let go when its file is shown readable, not when another board's is", () => {
      expect(nextWorkspaceState(held(false), { type: "file-shown", id: "other", held: null }).held?.id).toBe("b");
      expect(nextWorkspaceState(held(false), { type: "file-shown", id: "b", held: null }).held).toBeNull();
    });
  });

  it("events replace the record and leave the one before as it was", () => {
    const before = after({ type: "board-made", id: "a" });
    const next = nextWorkspaceState(before, { type: "board-made", id: "b" });
    expect([...before.unwritten]).toEqual(["a"]);
    expect([...next.unwritten]).toEqual(["a", "b"]);
  });
});
