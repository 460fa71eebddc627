// Pointer gestures on nodes: a drag is one undo step and may connect by
// proximity; hover and click tell the root which entry they point at; a double
// click opens a collapsed topic.
import { useCallback, useState } from "react";
import type { Node } from "@xyflow/react";
import { useBoardStore } from "../../session/boardStore";
import { useGraphStore } from "../graphStore";
import type { GraphNode } from "../../model/types";
import { connectByProximity } from "./canvasActions";
import { findProximityTarget, type ProximityTarget } from "./canvasRules";
import { isSupernodeId } from "./drawnGraph";
import { useHoverDwell } from "../../ui/useHoverDwell";

function graphNodeOf(n: Node): GraphNode | null {
  return isSupernodeId(n.id) ? null : (n as GraphNode);
}

function entryIdOf(n: GraphNode): string | undefined {
  return n.data.utteranceId ?? n.data.logId;
}

function samePreview(a: ProximityTarget | null, b: ProximityTarget | null): boolean {
  return a?.source === b?.source && a?.target === b?.target && a?.sourceHandle === b?.sourceHandle && a?.targetHandle === b?.targetHandle;
}

/** Drags: the proximity edge they would make, shown while they last. */
export function useNodeDrag() {
  const [preview, setPreview] = useState<ProximityTarget | null>(null);
  const onNodeDragStart = useCallback((_: unknown, n: Node) => {
    if (graphNodeOf(n)) useGraphStore.getState().pushUndo();
  }, []);
  const onNodeDrag = useCallback((_: unknown, n: Node) => {
    const gn = graphNodeOf(n);
    if (!gn) return;
    const g = useGraphStore.getState();
    const t = findProximityTarget(gn, g.nodes, g.edges);
    setPreview((p) => (samePreview(p, t) ? p : t));
  }, []);
  const onNodeDragStop = useCallback((_: unknown, n: Node) => {
    setPreview(null);
    const gn = graphNodeOf(n);
    if (gn) connectByProximity(gn);
  }, []);
  return { preview, onNodeDragStart, onNodeDrag, onNodeDragStop };
}

export function useNodePointer(activeBoardId: string, onNodeHover?: (id: string | null) => void, onNodeSelect?: (id: string) => void) {
  const [hoveredId, setHoveredId] = useState<string | null>(null);
  const hover = useHoverDwell<GraphNode>((gn) => {
    setHoveredId(gn?.id ?? null);
    onNodeHover?.(gn ? (entryIdOf(gn) ?? null) : null);
  });
  const onNodeMouseEnter = useCallback(
    (_: unknown, n: Node) => {
      const gn = graphNodeOf(n);
      if (gn) hover.set(gn);
    },
    [hover],
  );
  const onNodeMouseLeave = useCallback(() => hover.set(null), [hover]);
  const onNodeClick = useCallback(
    (_: unknown, n: Node) => {
      const gn = graphNodeOf(n);
      if (!gn || gn.data.isLive) return;
      const id = entryIdOf(gn);
      if (id) onNodeSelect?.(id);
    },
    [onNodeSelect],
  );
  const onNodeDoubleClick = useCallback(
    (_: unknown, n: Node) => {
      if (!isSupernodeId(n.id)) return;
      const topicId = (n.data as { topicId?: string }).topicId;
      if (topicId) useBoardStore.getState().setTopicCollapsed(activeBoardId, topicId, false);
    },
    [activeBoardId],
  );
  return { hoveredId, onNodeMouseEnter, onNodeMouseLeave, onNodeClick, onNodeDoubleClick };
}
