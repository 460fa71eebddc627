// Follow mode: the viewport keeps the live node in view until the user moves it.
import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import type { Node, OnMoveStart, ReactFlowInstance } from "@xyflow/react";
import { useGraphStore } from "../graphStore";
import { announceSurfaceMoving } from "../../ui/surfaceMoving";
import type { GraphNode } from "../../model/types";
import { nodeSize } from "./canvasRules";
import type { ProgrammaticMoves } from "./useProgrammaticMoves";
import { boundsOf, fitItemOf } from "./viewportFit";

export interface ViewportFollowArgs {
  flow: ReactFlowInstance<Node>;
  containerRef: RefObject<HTMLDivElement | null>;
  moves: ProgrammaticMoves;
  nodes: readonly GraphNode[];
  nonLive: number;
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

/** Brings the first node of an empty board into view, and follows the live node while in follow mode. */
export function useViewportFollow(a: ViewportFollowArgs, followMode: boolean): void {
  const { flow, moves, nodes, nonLive } = a;
  const { mark, centerOn } = moves;

  const firstArmed = useRef(nonLive === 0);
  useEffect(() => {
    if (nonLive === 0) {
      firstArmed.current = true;
      return;
    }
    if (nonLive === 1 && firstArmed.current) {
      firstArmed.current = false;
      const n = useGraphStore.getState().nodes.find((x) => !x.data.isLive);
      if (!n) return;
      mark(80);
      void flow.fitBounds(boundsOf([fitItemOf(n)]), { padding: 0.6, duration: 0 }).then(() => {
        const z = flow.getZoom();
        if (z < 0.6 || z > 1) {
          const { w, h } = nodeSize(n);
          void flow.setCenter(n.position.x + w / 2, n.position.y + h / 2, { zoom: Math.min(1, Math.max(0.6, z)), duration: 0 });
        }
      });
    } else firstArmed.current = false;
  }, [nonLive, flow, mark]);

  const live = nodes.find((n) => n.data.isLive);
  const liveY = live?.position.y;
  useEffect(() => {
    if (!followMode || !live || nonLive === 0) return;
    centerOn(live.position.x + 90, live.position.y + 30, 200);
    // Runs on the live node's vertical move, the count and the mode only.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [liveY, nonLive, followMode]);
}
