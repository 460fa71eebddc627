// Replaces the active board's graph and log by the sample meeting, after a confirmation.
import { useGraphStore } from "../../graph/graphStore";
import { layoutTree } from "../../graph/layout";
import type { LogEntry } from "../../model/types";
import { buildSampleGraph } from "./sampleMeeting";

export const SAMPLE_CONFIRM_MESSAGE = "サンプルボードを読み込みますか？\n現在のボードの内容は消去されます。";

export interface SampleLoaderDeps {
  confirm: (message: string) => Promise<boolean>;
  clearSession: () => void;
  setEntries: (entries: LogEntry[]) => void;
  bumpResetKey: () => void;
}

/** True when the sample was loaded. */
export async function loadSampleMeeting(deps: SampleLoaderDeps): Promise<boolean> {
  if (!(await deps.confirm(SAMPLE_CONFIRM_MESSAGE))) return false;
  deps.clearSession();
  const { nodes, edges, entries } = buildSampleGraph();
  const laid = layoutTree(nodes, edges);
  useGraphStore.getState().replaceGraph({ nodes: laid.nodes, edges: laid.edges, logIdToNodeId: {} });
  deps.setEntries(entries);
  deps.bumpResetKey();
  return true;
}
