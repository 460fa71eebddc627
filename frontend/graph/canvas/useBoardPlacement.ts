// Where the viewport goes when a board opens: its saved viewport when that shows any of its
// nodes (readably, unless the user chose it), else the readable placement of its nodes, else the
// origin in the middle of the visible canvas.
import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import type { Node, ReactFlowInstance } from "@xyflow/react";
import { useBoardStore } from "../../session/boardStore";
import { useGraphStore } from "../graphStore";
import type { BoardViewport } from "../../model/types";
import { displayGraph } from "./canvasRules";
import { placeReadably } from "./placeReadably";
import { MAX_ZOOM, type ProgrammaticMoves } from "./useProgrammaticMoves";
import { boardFitItems, itemBox } from "./viewportFit";
import { keepsSavedViewport } from "./savedViewport";

export interface BoardPlacementArgs {
  flow: ReactFlowInstance<Node>;
  activeBoardId: string;
  savedViewport?: BoardViewport;
  moves: ProgrammaticMoves;
  setFollowMode: (on: boolean) => void;
  /** Clears what belongs to the board left behind. */
  onBoardSwitch: () => void;
  onReady?: () => void;
}

export interface BoardPlacement {
  /** The canvas component's onInit. */
  onFlowInit: () => void;
  /** The board whose viewport the canvas has placed and shows; null before that. */
  placedBoard: RefObject<string | null>;
}

/**
 * Places the viewport on a board switch (and mount), and once more when the board's snapshot
 * arrives after the switch (a board read from its file): until then the store may still hold
 * the board left behind.
 */
export function useBoardPlacement(a: BoardPlacementArgs): BoardPlacement {
  const lastBoard = useRef<string | null>(null);
  const placedLoaded = useRef(false);
  const placedBoard = useRef<string | null>(null);
  // React Flow ignores viewport calls until its pan and zoom are set up, which a
  // restored board at start-up can beat; so the first placement waits for onInit.
  const [flowReady, setFlowReady] = useState(false);
  const { onReady } = a;
  const onFlowInit = useCallback(() => {
    setFlowReady(true);
    onReady?.();
  }, [onReady]);
  const loaded = useBoardStore((s) => s.snapshots[a.activeBoardId] !== undefined);
  // A board switch leaves the board shown unplaced until the effect below has run.
  if (lastBoard.current !== a.activeBoardId) placedBoard.current = null;
  useEffect(() => {
    const { flow, activeBoardId, savedViewport, moves } = a;
    const switched = lastBoard.current !== activeBoardId;
    if (!flowReady || (!switched && (placedLoaded.current || !loaded))) return;
    lastBoard.current = activeBoardId;
    placedLoaded.current = loaded;
    moves.active.current = true;
    if (switched) a.onBoardSwitch();
    const g = useGraphStore.getState();
    const items = boardFitItems(displayGraph(g.nodes, g.edges, useBoardStore.getState().snapshots[activeBoardId]?.topics ?? []));
    const area = moves.area();
    if (keepsSavedViewport(savedViewport, items.map(itemBox), area)) {
      a.setFollowMode(savedViewport.followMode ?? true);
      moves.chosenByUser.current = savedViewport.chosenByUser ?? savedViewport.followMode === false;
      // A board opened with the canvas starts there already; moving it again would restyle
      // every node for a move that changes nothing.
      const v = flow.getViewport();
      if (v.x !== savedViewport.x || v.y !== savedViewport.y || v.zoom !== savedViewport.zoom) {
        void flow.setViewport({ x: savedViewport.x, y: savedViewport.y, zoom: savedViewport.zoom });
      }
    } else {
      a.setFollowMode(true);
      moves.chosenByUser.current = false;
      if (items.length > 0) placeReadably(flow, moves, activeBoardId, { duration: 0, maxZoom: MAX_ZOOM, recording: false });
      else if (area) void flow.setViewport({ x: area.x + area.width / 2, y: area.y + area.height / 2, zoom: 1 });
    }
    placedBoard.current = loaded ? activeBoardId : null;
    moves.mark(80);
    // Only a board switch, its snapshot arriving or the flow becoming ready moves the viewport here.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [a.activeBoardId, flowReady, loaded]);
  useEffect(
    () => () => {
      placedBoard.current = null;
    },
    [],
  );
  return { onFlowInit, placedBoard };
}
