import { beforeEach, describe, expect, it, vi } from "vitest";
import { resetGraphStore, useGraphStore } from "../../graph/graphStore";
import { SAMPLE_CONFIRM_MESSAGE, loadSampleMeeting } from "./sampleLoader";
import { SAMPLE_SCRIPT, buildSampleGraph } from "./sampleMeeting";

describe("buildSampleGraph", () => {
  const { nodes, edges, entries } = buildSampleGraph();
  it("makes one node and one log entry per row, and an edge per parent", () => {
    expect(nodes).toHaveLength(16);
    expect(nodes[0]).toMatchObject({
      id: "sample-node-1",
      type: "tessivoNode",
      position: { x: 0, y: 0 },
      data: { label: "AIレコメンド機能 — Q3リリース計画", trigger: "anchor", lockedByUser: false, logId: "s1", utteranceId: "s1" },
    });
    expect(edges).toHaveLength(15);
    expect(entries[15]).toEqual({ id: "s16", text: SAMPLE_SCRIPT[15].spokenText, trigger: "summary", nodeIds: ["sample-node-16"] });
  });

  it.each([
    ["e-sample-node-1-sample-node-2", "var(--border-strong)", 1, 0.5],
    ["e-sample-node-2-sample-node-3", "var(--node-contrast-border)", 1.5, 1],
    ["e-sample-node-5-sample-node-9", "var(--node-branch-border)", 1.5, 1],
    ["e-sample-node-9-sample-node-12", "var(--node-summary-border)", 1.5, 1],
    ["e-sample-node-1-sample-node-13", "var(--border-strong)", 1.5, 1],
  ])("edge %s is drawn %s at %f / %f", (id, stroke, strokeWidth, opacity) => {
    const e = edges.find((x) => x.id === id)!;
    expect(e).toMatchObject({ sourceHandle: "bottom", targetHandle: "top", style: { stroke, strokeWidth, opacity } });
  });
});

describe("loadSampleMeeting", () => {
  beforeEach(() => {
    resetGraphStore();
    useGraphStore.getState().replaceGraph({
      nodes: [{ id: "old", type: "tessivoNode", position: { x: 0, y: 0 }, data: { label: "old", trigger: null } }],
      edges: [],
      logIdToNodeId: { x: "old" },
    });
  });
  const deps = (yes: boolean) => ({
    confirm: vi.fn(async () => yes),
    clearSession: vi.fn(),
    setEntries: vi.fn(),
    bumpResetKey: vi.fn(),
  });

  it("changes nothing when the confirmation is refused", async () => {
    const d = deps(false);
    expect(await loadSampleMeeting(d)).toBe(false);
    expect(d.confirm).toHaveBeenCalledWith(SAMPLE_CONFIRM_MESSAGE);
    expect(useGraphStore.getState().nodes.map((n) => n.id)).toEqual(["old"]);
    expect(d.clearSession).not.toHaveBeenCalled();
    expect(d.setEntries).not.toHaveBeenCalled();
  });

  it("replaces graph and log with the laid-out sample", async () => {
    const d = deps(true);
    expect(await loadSampleMeeting(d)).toBe(true);
    const g = useGraphStore.getState();
    expect(g.nodes).toHaveLength(16);
    expect(g.edges).toHaveLength(15);
    expect(g.logIdToNodeId).toEqual({});
    expect(g.liveNodeId).toBeNull();
    // Laid out as the rows' tree: no drift column, every child below its parent.
    expect(g.nodes.filter((n) => n.data.isDrift)).toEqual([]);
    const at = new Map(g.nodes.map((n) => [n.id, n.position]));
    for (const e of g.edges) expect(at.get(e.target)!.y).toBeGreaterThan(at.get(e.source)!.y);
    expect(new Set(g.nodes.map((n) => n.position.x)).size).toBeGreaterThan(3);
    expect(d.clearSession).toHaveBeenCalled();
    expect(d.setEntries.mock.calls[0][0]).toHaveLength(16);
    expect(d.bumpResetKey).toHaveBeenCalled();
  });
});
