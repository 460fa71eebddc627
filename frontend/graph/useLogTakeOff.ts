// Taking an entry's nodes off the board and putting them back, with the copies kept to restore them.
import { useCallback, useLayoutEffect, useRef, useState } from "react";
import { useGraphStore } from "./graphStore";
import { collectTakeOff, isEntryRemoved, putBack } from "./LogSidebarModel";
import type { GraphEdge, GraphNode, LogEntry } from "../model/types";

interface Removal {
  key: number;
  /** Node ids this panel took off the board. */
  marks: ReadonlySet<string>;
  nodes: ReadonlyMap<string, GraphNode>;
  edges: ReadonlyMap<string, GraphEdge>;
}

const emptyRemoval = (key: number): Removal => ({ key, marks: new Set(), nodes: new Map(), edges: new Map() });

export interface LogTakeOff {
  /** Node ids taken off by this panel. */
  marks: ReadonlySet<string>;
  onToggleTakeOff: (entry: LogEntry) => void;
}

function takeOff(r: Removal, entry: LogEntry): Removal {
  const store = useGraphStore.getState();
  const taken = collectTakeOff(entry.nodeIds, store.nodes, store.edges);
  store.deleteNodes(entry.nodeIds);
  const nodes = new Map(r.nodes);
  const edges = new Map(r.edges);
  taken.nodes.forEach((n) => nodes.set(n.id, n));
  taken.edges.forEach((e) => edges.set(e.id, e));
  return { ...r, marks: new Set([...r.marks, ...entry.nodeIds]), nodes, edges };
}

function putBackEntry(r: Removal, entry: LogEntry): Removal {
  const store = useGraphStore.getState();
  const kept = entry.nodeIds.flatMap((id) => r.nodes.get(id) ?? []);
  const graph = putBack({ nodes: kept, edges: [...r.edges.values()] }, store.nodes, store.edges);
  useGraphStore.setState({ nodes: graph.nodes, edges: graph.edges });
  const nodes = new Map(r.nodes);
  entry.nodeIds.forEach((id) => nodes.delete(id));
  const present = new Set(graph.edges.map((e) => e.id));
  const edges = new Map([...r.edges].filter(([id]) => !present.has(id)));
  const marks = new Set(r.marks);
  entry.nodeIds.forEach((id) => marks.delete(id));
  return { ...r, marks, nodes, edges };
}

export function useLogTakeOff(resetKey: number): LogTakeOff {
  const [removal, setRemoval] = useState<Removal>(() => emptyRemoval(resetKey));
  // A new reset key drops every mark and kept copy, before anything is drawn with them.
  let current = removal;
  if (removal.key !== resetKey) {
    current = emptyRemoval(resetKey);
    setRemoval(current);
  }

  const removalRef = useRef(current);
  useLayoutEffect(() => {
    removalRef.current = current;
  });
  const onToggleTakeOff = useCallback((entry: LogEntry) => {
    const r = removalRef.current;
    const next = isEntryRemoved(entry, r.marks) ? putBackEntry(r, entry) : takeOff(r, entry);
    removalRef.current = next;
    setRemoval(next);
  }, []);
  return { marks: current.marks, onToggleTakeOff };
}
