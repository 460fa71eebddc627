// The program's own placement of the viewport, by the readable rule, from the stores as they stand.
import type { Node, ReactFlowInstance } from "@xyflow/react";
import { useBoardStore } from "../../session/boardStore";
import { useGraphStore } from "../graphStore";
import { displayGraph } from "./canvasRules";
import { placementBoxes } from "./placementBoxes";
import { alreadyPlaced, readablePlacement } from "./readablePlacement";
import type { ProgrammaticMoves } from "./useProgrammaticMoves";

export interface PlaceOptions {
  duration: number;
  /** The largest zoom a fit of the whole board may take. */
  maxZoom: number;
  /** A recording runs: a topic too large to read whole shows its newest node rather than its start. */
  recording: boolean;
  /** Leave a view that already shows what the rule frames, readably. */
  onlyWhenNeeded?: boolean;
}

/** Places the viewport on `boardId`'s graph; false when there was nothing to place or it stayed. */
export function placeReadably(flow: ReactFlowInstance<Node>, moves: ProgrammaticMoves, boardId: string, o: PlaceOptions): boolean {
  const area = moves.area();
  if (!area) return false;
  const g = useGraphStore.getState();
  const topics = useBoardStore.getState().snapshots[boardId]?.topics ?? [];
  const boxes = placementBoxes(displayGraph(g.nodes, g.edges, topics), topics);
  const p = readablePlacement({ ...boxes, newest: o.recording ? boxes.newest : null, area, maxZoom: o.maxZoom });
  if (!p) return false;
  if (o.onlyWhenNeeded && alreadyPlaced(p.framed, moves.heading() ?? flow.getViewport(), area)) return false;
  moves.place(p.viewport, o.duration);
  return true;
}
