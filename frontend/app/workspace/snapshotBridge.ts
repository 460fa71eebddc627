// `currentSnapshot` and `applySnapshot`: the active board's state gathered from
// the live stores, and a board's state shown in them. The root registers the
// pieces it owns (log entries, the canvas viewport, the celestial state).
import { emptySnapshot } from "../../model/boards";
import { useBoardStore } from "../../session/boardStore";
import { useGraphStore } from "../../graph/graphStore";
import type { BoardSnapshot, BoardViewport, CelestialState, LogEntry } from "../../model/types";

export interface SnapshotSources {
  getEntries: () => LogEntry[];
  setEntries: (entries: LogEntry[]) => void;
  clearSession: () => void;
  /** The canvas's viewport; nothing while no canvas shows the board (the stored one stays). */
  getViewport: (() => BoardViewport | undefined) | null;
  /** The celestial store's state with its camera, on a celestial board. */
  getCelestial?: () => CelestialState | undefined;
  restoreCelestial?: (state: CelestialState | undefined) => void;
}

const sources: SnapshotSources = {
  getEntries: () => [],
  setEntries: () => {},
  clearSession: () => {},
  getViewport: null,
};

export function registerSnapshotSources(patch: Partial<SnapshotSources>): void {
  Object.assign(sources, patch);
}

/** The active board's log entries as they stand now. */
export function activeLogEntries(): LogEntry[] {
  return sources.getEntries();
}

/** The active board's state as it stands now. */
export function currentSnapshot(): BoardSnapshot {
  const b = useBoardStore.getState();
  const g = useGraphStore.getState();
  const stored = b.snapshots[b.activeBoardId] ?? emptySnapshot();
  const board = b.boards.find((x) => x.id === b.activeBoardId);
  const snap: BoardSnapshot = {
    ...stored,
    nodes: g.nodes,
    edges: g.edges,
    logIdToNodeId: g.logIdToNodeId,
    entries: sources.getEntries(),
  };
  if (sources.getViewport) {
    const v = sources.getViewport();
    if (v) snap.boardViewport = v;
  } else delete snap.boardViewport;
  if (board?.kind === "celestial" && sources.getCelestial) {
    const c = sources.getCelestial();
    if (c) snap.celestial = c;
  }
  return snap;
}

/** Shows a board's state (or an empty board) in the live views. */
export function applySnapshot(snapshot: BoardSnapshot | null | undefined): void {
  useGraphStore.getState().replaceGraph(
    {
      nodes: snapshot?.nodes ?? [],
      edges: snapshot?.edges ?? [],
      logIdToNodeId: snapshot?.logIdToNodeId ?? {},
    },
    { clearEditing: true, boardShown: true },
  );
  sources.clearSession();
  sources.setEntries(snapshot?.entries ?? []);
  sources.restoreCelestial?.(snapshot?.celestial);
}
