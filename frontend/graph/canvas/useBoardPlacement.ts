// Where the viewport goes when a board opens: its saved viewport, else a fit of
// its nodes, else the origin in the middle of the canvas.
import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import type { Node, ReactFlowInstance } from "@xyflow/react";
import { useBoardStore } from "../../session/boardStore";
import { useGraphStore } from "../graphStore";
import type { BoardViewport } from "../../model/types";
import { displayGraph } from "./canvasRules";
import type { ProgrammaticMoves } from "./useProgrammaticMoves";
import { boardFitItems, boundsOf } from "./viewportFit";

export interface BoardPlacementArgs {
  flow: ReactFlowInstance<Node>;
  containerRef: RefObject<HTMLDivElement | null>;
  activeBoardId: string;
  savedViewport?: BoardViewport;
  moves: ProgrammaticMoves;
  setFollowMode: (on: boolean) => void;
  /** Clears what belongs to the board left behind. */
  onBoardSwitch: () => void;
  onReady?: () => void;
}

/** Places the viewport on a board switch (and mount); returns the canvas's onInit. */
export function useBoardPlacement(a: BoardPlacementArgs): () => void {
  const lastBoard = useRef<string | null>(null);
  // React Flow ignores viewport calls until its pan and zoom are set up, which a
  // restored board at start-up can beat; so the first placement waits for onInit.
  const [flowReady, setFlowReady] = useState(false);
  const { onReady } = a;
  const onFlowInit = useCallback(() => {
    setFlowReady(true);
    onReady?.();
  }, [onReady]);
  useEffect(() => {
    const { flow, activeBoardId, savedViewport, moves } = a;
    if (!flowReady || lastBoard.current === activeBoardId) return;
    lastBoard.current = activeBoardId;
    moves.active.current = true;
    const release = () => moves.mark(80);
    a.onBoardSwitch();
    if (savedViewport) {
      a.setFollowMode(savedViewport.followMode ?? true);
      // A board opened with the canvas starts there already; moving it again would restyle
      // every node for a move that changes nothing.
      const v = flow.getViewport();
      if (v.x !== savedViewport.x || v.y !== savedViewport.y || v.zoom !== savedViewport.zoom) {
        void flow.setViewport({ x: savedViewport.x, y: savedViewport.y, zoom: savedViewport.zoom });
      }
      release();
      return;
    }
    a.setFollowMode(true);
    const g = useGraphStore.getState();
    const fitItems = boardFitItems(displayGraph(g.nodes, g.edges, useBoardStore.getState().snapshots[activeBoardId]?.topics ?? []));
    if (fitItems.length > 0) {
      void flow.fitBounds(boundsOf(fitItems), { padding: 0.24, duration: 0 });
    } else {
      const el = a.containerRef.current;
      void flow.setViewport({ x: (el?.clientWidth ?? 0) / 2, y: (el?.clientHeight ?? 0) / 2, zoom: 1 });
    }
    release();
    // Only a board switch (or the flow becoming ready) moves the viewport here.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [a.activeBoardId, flowReady]);
  return onFlowInit;
}
