// Follow mode: the viewport keeps the live node in view until the user moves it.
import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import type { Node, OnMoveStart, ReactFlowInstance } from "@xyflow/react";
import { useBoardStore } from "../../session/boardStore";
import { useGraphStore } from "../graphStore";
import { announceSurfaceMoving } from "../../ui/surfaceMoving";
import type { GraphNode } from "../../model/types";
import { placeReadably } from "./placeReadably";
import { READABLE_ZOOM } from "./readablePlacement";
import type { ProgrammaticMoves } from "./useProgrammaticMoves";
import { fitItemOf, itemBox } from "./viewportFit";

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
      if (!event || programmatic.current) return;
      a.moves.chosenByUser.current = true;
      if (!followRef.current) return;
      setFollowMode(false);
      onCanvasModeChange("hand");
    },
    [containerRef, programmatic, onCanvasModeChange, a.moves.chosenByUser],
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

const nonLiveIds = (nodes: readonly GraphNode[]) => new Set(nodes.filter((n) => !n.data.isLive).map((n) => n.id));

/**
 * Brings the first node of an empty board into view and, while in follow mode, places the view by
 * the readable rule whenever the graph grows, the live node moves, the meeting ends, follow mode
 * comes back on or the canvas changes size. A board switch is no batch: the counts start again
 * from the board opened.
 */
export function useViewportFollow(a: ViewportFollowArgs, followMode: boolean): void {
  const { flow, moves, nodes, nonLive, activeBoardId, meetingOver, containerRef } = a;

  const loaded = useBoardStore((s) => s.snapshots[activeBoardId] !== undefined);
  const hasLive = nodes.some((n) => n.data.isLive);
  const seen = useRef({ board: activeBoardId, loaded, count: nonLive, ids: nonLiveIds(nodes), hasLive, meetingOver, followMode });
  const follow = useRef(followMode);
  follow.current = followMode;
  const place = (duration: number, onlyWhenNeeded: boolean) =>
    placeReadably(flow, moves, activeBoardId, { duration, maxZoom: 1, recording: !meetingOver, onlyWhenNeeded });
  const placeRef = useRef(place);
  placeRef.current = place;
  useEffect(() => {
    const last = seen.current;
    const ids = nonLiveIds(useGraphStore.getState().nodes);
    seen.current = { board: activeBoardId, loaded, count: nonLive, ids, hasLive, meetingOver, followMode };
    // Until the board's snapshot is in, the graph can still be the board left behind: the nodes
    // it brings when it comes are the board's, not a batch.
    if (last.board !== activeBoardId || !last.loaded) return;
    if (nonLive === 1 && last.count === 0) {
      const n = useGraphStore.getState().nodes.find((x) => !x.data.isLive);
      if (!n) return;
      moves.mark(80);
      moves.fit(itemBox(fitItemOf(n)), { padding: 0.6, duration: 0, minZoom: READABLE_ZOOM, maxZoom: 1 });
      return;
    }
    if (!followMode) return;
    const ended = meetingOver && !last.meetingOver;
    const resumed = !last.followMode;
    const grew = nonLive !== last.count || [...ids].some((id) => !last.ids.has(id));
    if (!ended && !resumed && !grew && hasLive === last.hasLive) return;
    // The end of the meeting places the view as the rule says; a batch or a return to follow mode
    // only when what the rule frames is not already in view readably.
    place(300, !ended);
    // Runs on a change of the count, of the board, of its snapshot's presence, of the live node's, of the mode and of the meeting's end.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [nonLive, activeBoardId, loaded, hasLive, meetingOver, followMode]);

  const live = nodes.find((n) => n.data.isLive);
  const liveY = live?.position.y;
  useEffect(() => {
    if (!followMode || !live || nonLive === 0) return;
    place(200, true);
    // Runs on the live node's vertical move only; the effect above handles the rest.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [liveY]);

  // A new size of the canvas (the window, the log panel) places the view again at once.
  useEffect(() => {
    const el = containerRef.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    let size = { w: el.clientWidth, h: el.clientHeight };
    let frame = 0;
    const observer = new ResizeObserver(() => {
      const now = { w: el.clientWidth, h: el.clientHeight };
      if (now.w === size.w && now.h === size.h) return;
      size = now;
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => {
        if (follow.current && size.w > 0 && size.h > 0) placeRef.current(0, false);
      });
    });
    observer.observe(el);
    return () => {
      observer.disconnect();
      cancelAnimationFrame(frame);
    };
  }, [containerRef]);
}
