// Follow mode: the viewport keeps the live node in view until the user moves it.
import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import type { Node, OnMoveStart, ReactFlowInstance } from "@xyflow/react";
import { useBoardStore } from "../../session/boardStore";
import { useGraphStore } from "../graphStore";
import { announceSurfaceMoving } from "../../ui/surfaceMoving";
import type { GraphNode } from "../../model/types";
import { displayGraph } from "./canvasRules";
import { BATCH_PADDING, batchFrame } from "./batchFrame";
import type { ProgrammaticMoves } from "./useProgrammaticMoves";
import { boardFitItems, fitItemOf, itemBox } from "./viewportFit";
import type { Box } from "./visibleArea";

export interface ViewportFollowArgs {
  flow: ReactFlowInstance<Node>;
  containerRef: RefObject<HTMLDivElement | null>;
  moves: ProgrammaticMoves;
  nodes: readonly GraphNode[];
  nonLive: number;
  activeBoardId: string;
  /** No recording runs and no analysis is pending. */
  meetingOver: boolean;
  onCanvasModeChange: (mode: "select" | "hand") => void;
}

export interface ViewportFollow {
  followMode: boolean;
  setFollowMode: (on: boolean) => void;
  /** The mode as of the last render, for callbacks made later. */
  followRef: { readonly current: boolean };
  onMoveStart: OnMoveStart;
  onMoveEnd: () => void;
  resumeFollow: () => void;
}

/** Follow-mode state and the canvas's move handlers. */
export function useFollowMode(
  a: Pick<ViewportFollowArgs, "containerRef" | "moves" | "onCanvasModeChange"> & {
    /** The mode the board opens in (its saved viewport's), so placing it changes nothing. */
    initial?: boolean;
  },
): ViewportFollow {
  const { containerRef, onCanvasModeChange } = a;
  const programmatic = a.moves.active;
  const [followMode, setFollowMode] = useState(a.initial ?? true);
  const followRef = useRef(followMode);
  followRef.current = followMode;

  // While the viewport moves the nodes and the background hold still, so that a frame
  // restyles no node and redraws nothing behind them.
  const moving = useRef(false);
  const onMoveStart: OnMoveStart = useCallback(
    (event) => {
      containerRef.current?.classList.add("tvo-canvas-moving");
      moving.current = true;
      announceSurfaceMoving(true);
      if (!event || programmatic.current || !followRef.current) return;
      setFollowMode(false);
      onCanvasModeChange("hand");
    },
    [containerRef, programmatic, onCanvasModeChange],
  );
  const onMoveEnd = useCallback(() => {
    containerRef.current?.classList.remove("tvo-canvas-moving");
    moving.current = false;
    announceSurfaceMoving(false);
  }, [containerRef]);
  useEffect(
    () => () => {
      if (moving.current) announceSurfaceMoving(false);
    },
    [],
  );
  const resumeFollow = useCallback(() => {
    setFollowMode(true);
    onCanvasModeChange("select");
  }, [onCanvasModeChange]);

  return { followMode, setFollowMode, followRef, onMoveStart, onMoveEnd, resumeFollow };
}

/** The non-live drawn boxes of the board (supernodes for collapsed topics), and those of `ids`. */
function followBoxes(boardId: string, ids: ReadonlySet<string>): { all: Box[]; fresh: Box[] } {
  const g = useGraphStore.getState();
  const display = displayGraph(g.nodes, g.edges, useBoardStore.getState().snapshots[boardId]?.topics ?? []);
  const all = boardFitItems(display).map(itemBox);
  const fresh = display.nodes.filter((n) => ids.has(n.id)).map((n) => itemBox(fitItemOf(n)));
  return { all, fresh };
}

/** A batch without a live node (a replay, an import, a model's reply after a stop) that leaves nodes off screen. */
function frameBatch(moves: ProgrammaticMoves, flow: ReactFlowInstance<Node>, boardId: string, ids: ReadonlySet<string>, meetingOver: boolean): void {
  const area = moves.area();
  if (!area) return;
  const bounds = batchFrame({ ...followBoxes(boardId, ids), view: flow.getViewport(), area, meetingOver });
  if (!bounds) return;
  moves.mark(450);
  moves.fit(bounds, { padding: BATCH_PADDING, duration: 300, maxZoom: 1 });
}

const nonLiveIds = (nodes: readonly GraphNode[]) => new Set(nodes.filter((n) => !n.data.isLive).map((n) => n.id));

/**
 * Brings the first node of an empty board into view, follows the live node while in follow
 * mode, and while there is none frames the board again when a batch (or a merge) leaves nodes
 * off screen. A board switch is no batch: the counts start again from the board opened.
 */
export function useViewportFollow(a: ViewportFollowArgs, followMode: boolean): void {
  const { flow, moves, nodes, nonLive, activeBoardId, meetingOver } = a;
  const { centerOn } = moves;

  const loaded = useBoardStore((s) => s.snapshots[activeBoardId] !== undefined);
  const hasLive = nodes.some((n) => n.data.isLive);
  const seen = useRef({ board: activeBoardId, loaded, count: nonLive, ids: nonLiveIds(nodes), hasLive, meetingOver });
  useEffect(() => {
    const last = seen.current;
    const ids = nonLiveIds(useGraphStore.getState().nodes);
    seen.current = { board: activeBoardId, loaded, count: nonLive, ids, hasLive, meetingOver };
    // Until the board's snapshot is in, the graph can still be the board left behind: the nodes
    // it brings when it comes are the board's, not a batch.
    if (last.board !== activeBoardId || !last.loaded) return;
    if (nonLive === 1 && last.count === 0) {
      const n = useGraphStore.getState().nodes.find((x) => !x.data.isLive);
      if (!n) return;
      moves.mark(80);
      moves.fit(itemBox(fitItemOf(n)), { padding: 0.6, duration: 0, minZoom: 0.6, maxZoom: 1 });
      return;
    }
    // With the live node gone (the speech ended), the last batches are framed as well, and
    // once the meeting is over the board as it was left.
    const ended = meetingOver && !last.meetingOver;
    if (!followMode || hasLive || (nonLive === last.count && !last.hasLive && !ended)) return;
    const fresh = new Set([...ids].filter((id) => !last.ids.has(id)));
    frameBatch(moves, flow, activeBoardId, fresh, meetingOver);
    // Runs on a change of the count, of the board, of its snapshot's presence, of the live node's and of the meeting's end.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [nonLive, activeBoardId, loaded, hasLive, meetingOver]);

  const live = nodes.find((n) => n.data.isLive);
  const liveY = live?.position.y;
  useEffect(() => {
    if (!followMode || !live || nonLive === 0) return;
    centerOn(live.position.x + 90, live.position.y + 30, 200);
    // Runs on the live node's vertical move, the count and the mode only.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [liveY, nonLive, followMode]);
}
