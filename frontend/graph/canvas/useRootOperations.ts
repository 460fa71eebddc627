// Operations the canvas hands to the root: focus an entry's nodes, export a PNG,
// read the viewport to save it.
import { useEffect, type RefObject } from "react";
import type { Node, ReactFlowInstance } from "@xyflow/react";
import { useBoardStore } from "../../session/boardStore";
import { useGraphStore } from "../graphStore";
import type { BoardViewport } from "../../model/types";
import { displayGraph } from "./canvasRules";
import { exportGraphPng } from "./exportPng";
import type { ProgrammaticMoves } from "./useProgrammaticMoves";
import { boardFitItems, boundsOf, fitItemOf } from "./viewportFit";

export interface RootOperationsArgs {
  flow: ReactFlowInstance<Node>;
  containerRef: RefObject<HTMLDivElement | null>;
  moves: ProgrammaticMoves;
  followRef: { readonly current: boolean };
  /** The board whose viewport the canvas shows, once placed. */
  placedBoard: RefObject<string | null>;
  activeBoardId: string;
  onFocusNodeReady?: (fn: (entryId: string) => void) => void;
  onExportPngReady?: (fn: () => Promise<string>) => void;
  onViewportSnapshotReady?: (fn: () => BoardViewport | undefined) => void;
}

/** The bounds of everything the canvas draws but the live node, as drawn; null for an empty board. */
function drawnBounds(flow: ReactFlowInstance<Node>, boardId: string) {
  const g = useGraphStore.getState();
  const display = displayGraph(g.nodes, g.edges, useBoardStore.getState().snapshots[boardId]?.topics ?? []);
  const items = [
    ...display.nodes.filter((n) => !n.data.isLive).map((n) => {
      const size = flow.getInternalNode(n.id)?.measured;
      const item = fitItemOf(n);
      return size?.width && size.height ? { ...item, w: size.width, h: size.height } : item;
    }),
    ...boardFitItems({ ...display, nodes: [] }),
  ];
  return items.length > 0 ? boundsOf(items) : null;
}

export function useRootOperations(a: RootOperationsArgs): void {
  const { flow, containerRef, followRef, placedBoard, activeBoardId, onFocusNodeReady, onExportPngReady, onViewportSnapshotReady } = a;
  const { mark, centerOn, fit, heading, chosenByUser } = a.moves;
  useEffect(() => {
    onFocusNodeReady?.((entryId: string) => {
      const hits = useGraphStore.getState().nodes.filter((n) => !n.data.isLive && (n.data.utteranceId === entryId || n.data.logId === entryId));
      if (hits.length === 0) return;
      if (hits.length === 1) {
        centerOn(hits[0].position.x + 90, hits[0].position.y + 30, 400, 1.4);
        return;
      }
      mark(550);
      fit(boundsOf(hits.map(fitItemOf)), { padding: 0.4, duration: 400 });
    });
  }, [onFocusNodeReady, centerOn, fit, mark]);
  useEffect(() => {
    onExportPngReady?.(() => exportGraphPng(containerRef.current, drawnBounds(flow, activeBoardId)));
  }, [onExportPngReady, containerRef, flow, activeBoardId]);
  useEffect(() => {
    // Before the canvas has placed the board it shows, its viewport is not the board's.
    onViewportSnapshotReady?.(() => {
      if (placedBoard.current !== activeBoardId) return undefined;
      const v = heading() ?? flow.getViewport();
      return { x: v.x, y: v.y, zoom: v.zoom, followMode: followRef.current, chosenByUser: chosenByUser.current };
    });
  }, [onViewportSnapshotReady, flow, followRef, placedBoard, activeBoardId, heading, chosenByUser]);
}
