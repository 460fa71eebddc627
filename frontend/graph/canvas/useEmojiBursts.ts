// Emoji bursts the graph store announces over a node, drawn over the canvas.
import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import type { Node, ReactFlowInstance } from "@xyflow/react";
import { useGraphStore } from "../graphStore";

export interface Burst {
  key: number;
  emoji: string;
  x: number;
  y: number;
}

export interface EmojiBursts {
  bursts: Burst[];
  clearBursts: () => void;
  endBurst: (key: number) => void;
}

export function useEmojiBursts(flow: ReactFlowInstance<Node>, containerRef: RefObject<HTMLDivElement | null>): EmojiBursts {
  const [bursts, setBursts] = useState<Burst[]>([]);
  const burstKey = useRef(0);
  useEffect(
    () =>
      useGraphStore.subscribe((state, before) => {
        const d = state.emojiBurst;
        if (!d || d === before.emojiBurst) return;
        const n = flow.getInternalNode(d.nodeId);
        const el = containerRef.current;
        if (!n || !el) return;
        const w = n.measured?.width ?? n.width ?? 140;
        const h = n.measured?.height ?? n.height ?? 44;
        const abs = n.internals.positionAbsolute;
        const s = flow.flowToScreenPosition({ x: abs.x + w / 2, y: abs.y + h / 2 });
        const r = el.getBoundingClientRect();
        const key = ++burstKey.current;
        setBursts((b) => [...b, { key, emoji: d.emoji, x: s.x - r.left, y: s.y - r.top }]);
      }),
    [flow, containerRef],
  );
  // Left alone when there are none, so a board's first placement renders nothing again.
  const clearBursts = useCallback(() => setBursts((b) => (b.length ? [] : b)), []);
  const endBurst = useCallback((key: number) => setBursts((all) => all.filter((x) => x.key !== key)), []);
  return { bursts, clearBursts, endBurst };
}
