// Operations the canvas hands to the root: focus an entry's nodes, export a PNG,
// read the viewport to save it.
import { useEffect, type RefObject } from "react";
import type { Node, ReactFlowInstance } from "@xyflow/react";
import { useGraphStore } from "../graphStore";
import type { BoardViewport } from "../../model/types";
import type { ProgrammaticMoves } from "./useProgrammaticMoves";
import { boundsOf, fitItemOf } from "./viewportFit";

export interface RootOperationsArgs {
  flow: ReactFlowInstance<Node>;
  containerRef: RefObject<HTMLDivElement | null>;
  moves: ProgrammaticMoves;
  followRef: { readonly current: boolean };
  onFocusNodeReady?: (fn: (entryId: string) => void) => void;
  onExportPngReady?: (fn: () => Promise<string>) => void;
  onViewportSnapshotReady?: (fn: () => BoardViewport) => void;
}

export function useRootOperations(a: RootOperationsArgs): void {
  const { flow, containerRef, followRef, onFocusNodeReady, onExportPngReady, onViewportSnapshotReady } = a;
  const { mark, centerOn } = a.moves;
  useEffect(() => {
    onFocusNodeReady?.((entryId: string) => {
      const hits = useGraphStore.getState().nodes.filter((n) => !n.data.isLive && (n.data.utteranceId === entryId || n.data.logId === entryId));
      if (hits.length === 0) return;
      if (hits.length === 1) {
        centerOn(hits[0].position.x + 90, hits[0].position.y + 30, 400, 1.4);
        return;
      }
      mark(550);
      void flow.fitBounds(boundsOf(hits.map(fitItemOf)), { padding: 0.4, duration: 400 });
    });
  }, [onFocusNodeReady, centerOn, flow, mark]);
  useEffect(() => {
    onExportPngReady?.(async () => {
      const root = containerRef.current;
      const el =
        (root?.querySelector(".react-flow") as HTMLElement | null) ??
        (root?.querySelector(".react-flow__viewport") as HTMLElement | null) ??
        root;
      if (!el) throw new Error("canvas not ready");
      const { toPng } = await import("html-to-image");
      const bg = getComputedStyle(el).getPropertyValue("--canvas-bg").trim();
      return toPng(el, { pixelRatio: 2, backgroundColor: bg || "#ffffff", cacheBust: true });
    });
  }, [onExportPngReady, containerRef]);
  useEffect(() => {
    onViewportSnapshotReady?.(() => {
      const v = flow.getViewport();
      return { x: v.x, y: v.y, zoom: v.zoom, followMode: followRef.current };
    });
  }, [onViewportSnapshotReady, flow, followRef]);
}
