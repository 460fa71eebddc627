// Change sets from the canvas component: graph nodes and edges go to the store,
// supernode drags stay here until the graph changes again.
import { useCallback, useEffect, useState } from "react";
import { EdgeChangeset, NodeChangeset, type Connection, type EdgeChange, type Node, type NodeChange } from "@xyflow/react";
import { useGraphStore } from "../graphStore";
import type { GraphEdge, GraphNode } from "../../model/types";
import { connectNodes, reconnectEdge } from "./canvasActions";
import type { DisplayGraph } from "./canvasRules";
import { PREVIEW_ID, isSupernodeId, type SupernodeOverrides } from "./drawnGraph";

export function useSupernodeOverrides(nodes: readonly GraphNode[]) {
  const [overrides, setOverrides] = useState<SupernodeOverrides>({});
  // Supernode drags live only until the graph changes again.
  useEffect(() => {
    setOverrides((o) => (Object.keys(o).length ? {} : o));
  }, [nodes]);
  return [overrides, setOverrides] as const;
}

export function useGraphChanges(
  supernodes: DisplayGraph["supernodes"],
  setOverrides: (f: (o: SupernodeOverrides) => SupernodeOverrides) => void,
) {
  const onNodesChange = useCallback(
    (changes: NodeChangeset<Node>) => {
      const toStore: NodeChange<GraphNode>[] = [];
      const superPatch: Record<string, { x?: number; y?: number; selected?: boolean }> = {};
      const g = useGraphStore.getState();
      for (const c of changes.toArray()) {
        if (c.type === "remove") continue; // deletions go through deleteNodes
        if ("id" in c && isSupernodeId(c.id)) {
          if (c.type === "position" && c.position) superPatch[c.id] = { ...superPatch[c.id], ...c.position };
          if (c.type === "select") superPatch[c.id] = { ...superPatch[c.id], selected: c.selected };
          continue;
        }
        if (c.type === "position" && c.dragging) {
          const n = g.nodes.find((x) => x.id === c.id);
          if (n && !n.data.lockedByUser) g.lockNode(c.id);
        }
        toStore.push(c as NodeChange<GraphNode>);
      }
      if (toStore.length) useGraphStore.getState().applyCanvasNodeChanges(new NodeChangeset(toStore));
      if (Object.keys(superPatch).length) {
        setOverrides((o) => {
          const next = { ...o };
          for (const [id, p] of Object.entries(superPatch)) {
            const base = next[id] ?? supernodes.find((s) => s.id === id)?.position ?? { x: 0, y: 0 };
            next[id] = { x: p.x ?? base.x, y: p.y ?? base.y, selected: p.selected ?? next[id]?.selected };
          }
          return next;
        });
      }
    },
    [supernodes, setOverrides],
  );

  const onEdgesChange = useCallback((changes: EdgeChangeset<GraphEdge>) => {
    const keep = changes.toArray().filter((c: EdgeChange<GraphEdge>) => c.type !== "remove" && !("id" in c && c.id === PREVIEW_ID));
    if (keep.length) useGraphStore.getState().applyCanvasEdgeChanges(new EdgeChangeset(keep));
  }, []);

  const isValidConnection = useCallback((c: Connection | GraphEdge) => c.source !== c.target, []);
  const onConnect = useCallback((c: Connection) => {
    if (isSupernodeId(c.source) || isSupernodeId(c.target)) return;
    connectNodes(c);
  }, []);
  const onReconnect = useCallback((old: GraphEdge, c: Connection) => reconnectEdge(old, c), []);

  return { onNodesChange, onEdgesChange, isValidConnection, onConnect, onReconnect };
}
