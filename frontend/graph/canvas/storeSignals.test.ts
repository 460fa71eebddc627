import { act, cleanup, renderHook } from "@testing-library/react";
import type { Node, ReactFlowInstance } from "@xyflow/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { resetGraphStore, useGraphStore } from "../graphStore";
import { useEmojiBursts } from "./useEmojiBursts";
import { useLogDrop } from "./useLogDrop";

// Flow coordinates are screen coordinates shifted by (-100, -50).
const flow = {
  screenToFlowPosition: ({ x, y }: { x: number; y: number }) => ({ x: x - 100, y: y - 50 }),
  flowToScreenPosition: ({ x, y }: { x: number; y: number }) => ({ x: x + 100, y: y + 50 }),
  getInternalNode: (id: string) =>
    id === "n1" ? { measured: { width: 100, height: 40 }, internals: { positionAbsolute: { x: 10, y: 20 } } } : undefined,
} as unknown as ReactFlowInstance<Node>;

const drop = { text: "予算を確認する", trigger: "summary" as const, clientX: 600, clientY: 240 };

beforeEach(() => resetGraphStore());
afterEach(cleanup);

describe("log drops", () => {
  it("become a manual node at the flow point under the pointer, once each", () => {
    renderHook(() => useLogDrop(flow));
    act(() => useGraphStore.getState().dropLogEntry(drop));
    const nodes = useGraphStore.getState().nodes;
    expect(nodes).toHaveLength(1);
    expect(nodes[0].position).toEqual({ x: 500, y: 190 });
    expect(nodes[0].data).toMatchObject({ label: "予算を確認する", trigger: "summary", lockedByUser: true });
    act(() => useGraphStore.getState().setEditingNodeId(null));
    expect(useGraphStore.getState().nodes).toHaveLength(1);
  });

  it("made before the canvas mounted are not replayed", () => {
    useGraphStore.getState().dropLogEntry(drop);
    renderHook(() => useLogDrop(flow));
    expect(useGraphStore.getState().nodes).toEqual([]);
  });
});

describe("emoji bursts", () => {
  it("are drawn at the node's centre in the container, and not for a node the canvas lacks", () => {
    const containerRef = { current: document.createElement("div") };
    const h = renderHook(() => useEmojiBursts(flow, containerRef));
    act(() => useGraphStore.setState({ emojiBurst: { emoji: "🎉", nodeId: "n1" } }));
    act(() => useGraphStore.setState({ emojiBurst: { emoji: "🎉", nodeId: "gone" } }));
    expect(h.result.current.bursts).toEqual([{ key: 1, emoji: "🎉", x: 160, y: 90 }]);
    act(() => h.result.current.endBurst(1));
    expect(h.result.current.bursts).toEqual([]);
  });
});
