// What the workspace knows beside the stores, as one record that only events change: the vault
// folder in use, the boards being read, a board held back from its file, the boards and names
// not in their files yet, and whether saving reaches the folder. Pure.
import type { BoardPreview } from "./previews";

/** A board shown empty because its file could not be read: not written until the graph
 *  changes, or (`untilRead`, the vault was away) until its file is read. */
export interface HeldBoard {
  id: string;
  nodes: unknown;
  edges: unknown;
  untilRead: boolean;
}

export interface WorkspaceState {
  vaultPath: string | null;
  /** Boards being read; while any is, nothing is saved. */
  reading: number;
  held: HeldBoard | null;
  /** Boards made in this run whose file is not written yet; a vault pass keeps them. */
  unwritten: ReadonlySet<string>;
  /** Boards written since the running pass began: its scan may miss their files. */
  writtenDuringPass: ReadonlySet<string>;
  /** Names not yet in the board's file; a vault pass keeps them. */
  pendingNames: ReadonlyMap<string, string>;
  /** Previews of the boards' files as the last scan found them. */
  filePreviews: Readonly<Record<string, BoardPreview>>;
  /** The last save failed: the next change, the retry and the quit write again. */
  saveFailing: boolean;
  /** The vault folder is not there (moved away, unmounted): saves wait for it. */
  away: boolean;
}

export type WorkspaceEvent =
  | { type: "vault-folder-set"; path: string | null }
  | { type: "read-began" }
  | { type: "read-ended" }
  /** A board was shown from its file; `held` when what it showed must not reach the file. */
  | { type: "file-shown"; id: string; held: HeldBoard | null }
  /** The held board's graph changed: it is the user's now. */
  | { type: "hold-lifted" }
  | { type: "board-made"; id: string }
  | { type: "board-renamed"; id: string; name: string }
  | { type: "board-dropped"; id: string }
  /** A write reached the folder (`written` false: the file was gone, nothing was written). */
  | { type: "save-landed"; id: string; name: string; written: boolean }
  | { type: "save-failed" }
  | { type: "vault-away"; away: boolean }
  | { type: "pass-began" }
  | { type: "files-scanned"; previews: Record<string, BoardPreview> };

export const initialWorkspaceState: WorkspaceState = {
  vaultPath: null,
  reading: 0,
  held: null,
  unwritten: new Set(),
  writtenDuringPass: new Set(),
  pendingNames: new Map(),
  filePreviews: {},
  saveFailing: false,
  away: false,
};

const withId = (set: ReadonlySet<string>, id: string): ReadonlySet<string> => new Set(set).add(id);
function setWithout(set: ReadonlySet<string>, id: string): ReadonlySet<string> {
  if (!set.has(id)) return set;
  const copy = new Set(set);
  copy.delete(id);
  return copy;
}
function mapWithout(map: ReadonlyMap<string, string>, id: string): ReadonlyMap<string, string> {
  if (!map.has(id)) return map;
  const copy = new Map(map);
  copy.delete(id);
  return copy;
}

function landed(s: WorkspaceState, e: Extract<WorkspaceEvent, { type: "save-landed" }>): WorkspaceState {
  const base = { ...s, saveFailing: false, away: false };
  if (!e.written) return base;
  return {
    ...base,
    unwritten: setWithout(s.unwritten, e.id),
    writtenDuringPass: withId(s.writtenDuringPass, e.id),
    pendingNames: s.pendingNames.get(e.id) === e.name ? mapWithout(s.pendingNames, e.id) : s.pendingNames,
  };
}

export function nextWorkspaceState(s: WorkspaceState, e: WorkspaceEvent): WorkspaceState {
  switch (e.type) {
    case "vault-folder-set":
      return { ...s, vaultPath: e.path };
    case "read-began":
      return { ...s, reading: s.reading + 1 };
    case "read-ended":
      return { ...s, reading: s.reading - 1 };
    case "file-shown":
      if (e.held) return { ...s, held: e.held };
      return s.held?.id === e.id ? { ...s, held: null } : s;
    case "hold-lifted":
      return { ...s, held: null };
    case "board-made":
      return { ...s, unwritten: withId(s.unwritten, e.id) };
    case "board-renamed":
      return { ...s, pendingNames: new Map(s.pendingNames).set(e.id, e.name) };
    case "board-dropped":
      return { ...s, unwritten: setWithout(s.unwritten, e.id), pendingNames: mapWithout(s.pendingNames, e.id) };
    case "save-landed":
      return landed(s, e);
    case "save-failed":
      return { ...s, saveFailing: true };
    case "vault-away":
      return { ...s, away: e.away };
    case "pass-began":
      return s.writtenDuringPass.size === 0 ? s : { ...s, writtenDuringPass: new Set() };
    case "files-scanned":
      return { ...s, filePreviews: e.previews };
  }
}

/** Whether the board's file must not be written now, given the graph shown; `lift` when the
 *  graph changed since the board was held, so the hold ends. */
export function heldNow(s: WorkspaceState, id: string, graph: { nodes: unknown; edges: unknown }): { held: boolean; lift: boolean } {
  const h = s.held;
  if (!h || h.id !== id) return { held: false, lift: false };
  if (h.untilRead) return { held: true, lift: false };
  const changed = graph.nodes !== h.nodes || graph.edges !== h.edges;
  return { held: !changed, lift: changed };
}

/** Boards of this run whose file a scan may have missed. */
export const isOurs = (s: WorkspaceState, id: string) => s.unwritten.has(id) || s.writtenDuringPass.has(id);

export interface WorkspaceRecord {
  get(): WorkspaceState;
  send(event: WorkspaceEvent): void;
}

export function createWorkspaceRecord(initial: WorkspaceState = initialWorkspaceState): WorkspaceRecord {
  let state = initial;
  return {
    get: () => state,
    send(event) {
      state = nextWorkspaceState(state, event);
    },
  };
}
