// One batch of buffered utterances becomes graph changes: the outline goes to the
// extraction with the batch text, the plan of what its labels change is computed
// from the graph as it then is and applied in one update. The only place live
// speech makes nodes.
import { treeCodes } from "../ai/outline";
import { LIVE_NODE_ID, makeId, randomSuffix } from "../model/ids";
import { useBoardStore } from "../session/boardStore";
import { topicNodeCount } from "../session/recording/topics";
import type { GraphNode } from "../model/types";
import type { BatchHost, BufferedUtterance } from "../session/recording/types";
import { planBatch } from "./batchPlan";
import { useGraphStore } from "./graphStore";
import { extractNodesForBatch } from "./processBatchExtract";

export type { BatchHost, BufferedUtterance };
export { BOOST_ON_MATCH } from "./batchPlan";

export function makeBatchId(now: number = Date.now()): string {
  return `batch-${now}-${randomSuffix().padEnd(5, "0")}`;
}

const isLiveOrSticker = (n: GraphNode) => n.id === LIVE_NODE_ID || !!n.data.isLive || !!n.data.isSticker;

export async function processBatch(batch: readonly BufferedUtterance[], host: BatchHost): Promise<void> {
  if (batch.length === 0) return;
  const boardId = useBoardStore.getState().activeBoardId;
  const batchId = makeBatchId();
  const batchText = batch.map((u) => u.text).join("。");
  const topic = batch[0].topicId ?? host.currentTopicId();
  const graph = useGraphStore.getState();
  const outline = treeCodes(
    graph.nodes.filter((n) => !isLiveOrSticker(n)),
    graph.edges,
  );
  host.beginAnalysis();
  try {
    const result = await (host.extract ?? extractNodesForBatch)(batchText, outline.text);
    if (result.usedAI) host.countAiUse();
    if (result.aiError) host.showAiError(result.aiError);
    if (result.engineAnswered !== undefined) host.reportEngine?.(result.engineAnswered);
    // A board switch while the model was thinking: the answer belongs to another board.
    if (useBoardStore.getState().activeBoardId !== boardId) return;
    const speakerId = useBoardStore.getState().snapshots[boardId]?.activeSpeakerId;
    const plan = planBatch(useGraphStore.getState(), result, {
      batchId,
      topic,
      codeToId: outline.codeToId,
      newId: () => makeId("node"),
      now: Date.now(),
      ...(speakerId !== undefined ? { speakerId } : {}),
    });
    useGraphStore.getState().applyBatchPlan(plan);
    const { created } = plan;
    for (let i = 0; i < created.length; i++) host.countCreated();
    if (topic !== null && topicNodeCount(useGraphStore.getState().nodes, topic) >= 2) host.markTopicReady(topic);
    if (created.length > 0) {
      host.upsertLogEntries(batch.map((u) => ({ id: u.id, text: u.text, trigger: null, nodeIds: [...created], provisional: false, batchId })));
    }
  } finally {
    host.endAnalysis();
  }
}
