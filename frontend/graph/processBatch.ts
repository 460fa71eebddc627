// One batch of buffered utterances becomes graph changes: the outline goes to the
// extraction with the batch text, and each extracted label either strengthens
// (and may move) a node that says the same, or becomes a new node with a
// trigger, a parent and the batch's topic. The only place live speech makes nodes.
import { nodeForCode, treeCodes } from "../ai/outline";
import { LIVE_NODE_ID, randomSuffix } from "../model/ids";
import { useBoardStore } from "../session/boardStore";
import { useGraphStore } from "./graphStore";
import { extractNodesForBatch, type ExtractionResult } from "./processBatchExtract";
import { findMatchingNode } from "./processBatchMatch";
import { isUsableLabel, isWeakLabel } from "../text";
import { topicNodeCount } from "../session/topics";
import type { GraphNode } from "../model/types";
import type { BatchHost, BufferedUtterance } from "../session/types";

export type { BatchHost, BufferedUtterance };

export const BOOST_ON_MATCH = 0.2;

export function makeBatchId(now: number = Date.now()): string {
  return `batch-${now}-${randomSuffix().padEnd(5, "0")}`;
}

const isLiveOrSticker = (n: GraphNode) => n.id === LIVE_NODE_ID || !!n.data.isLive || !!n.data.isSticker;

function lastOf(nodes: readonly GraphNode[], keep: (n: GraphNode) => boolean): GraphNode | undefined {
  for (let i = nodes.length - 1; i >= 0; i--) if (keep(nodes[i])) return nodes[i];
  return undefined;
}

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
    const created = applyNodes(result, { batchId, topic, codeToId: outline.codeToId, boardId, host });
    const g = useGraphStore.getState();
    if (created.length > 0 && topic !== null) g.assignTopicId(created, topic);
    if (topic !== null && topicNodeCount(useGraphStore.getState().nodes, topic) >= 2) host.markTopicReady(topic);
    if (result.nodes.length > 0) useGraphStore.getState().relayoutGraph();
    if (created.length > 0) {
      for (const u of batch) {
        host.upsertLogEntry({ id: u.id, text: u.text, trigger: null, nodeIds: [...created], provisional: false, batchId });
      }
    }
  } finally {
    host.endAnalysis();
  }
}

interface ApplyContext {
  batchId: string;
  topic: string | null;
  codeToId: ReadonlyMap<string, string>;
  boardId: string;
  host: BatchHost;
}

/** Merges the extracted nodes in reply order; returns the ids of the nodes made. */
function applyNodes(result: ExtractionResult, ctx: ApplyContext): string[] {
  const store = () => useGraphStore.getState();
  const speaker = useBoardStore.getState().snapshots[ctx.boardId]?.activeSpeakerId;
  const created: string[] = [];
  const { topic } = ctx;
  let topicAnchor: string | null =
    topic === null
      ? null
      : (lastOf(store().nodes, (n) => !isLiveOrSticker(n) && n.data.topicId === topic && n.data.trigger === "anchor")?.id ??
        null);
  const anchorlessTopic = topicAnchor === null;
  let anchorGiven = false;
  const positionParent = (position: string | undefined) =>
    position ? nodeForCode(position, ctx.codeToId) : null;

  for (const extracted of result.nodes) {
    const label = (extracted.label ?? "").trim();
    if (label === "" || !isUsableLabel(label) || isWeakLabel(label)) continue;

    const match = findMatchingNode(store().nodes, label);
    if (match) {
      store().boostNodeVitality(match.id, BOOST_ON_MATCH);
      const parent = positionParent(extracted.position);
      if (parent !== null && parent !== match.id) store().reparentNodeById(match.id, parent);
      continue;
    }

    const id = store().captureNode(label, ctx.batchId, null, extracted.emoji, speaker);
    let trigger = extracted.trigger ?? null;
    if (trigger === null && anchorlessTopic && !anchorGiven && created.length === 0) trigger = "anchor";
    if (trigger !== null) store().updateNodeTrigger(id, trigger);
    if (trigger === "anchor") anchorGiven = true;
    const firstCreated = created[0];
    created.push(id);

    let parent = positionParent(extracted.position);
    // Without a place from the reply an anchor stays a root; others hang under the
    // topic's anchor, the batch's first node, or the topic's latest node.
    if (parent === null && trigger !== "anchor") {
      if (topicAnchor !== null && topicAnchor !== id) parent = topicAnchor;
      else if (firstCreated !== undefined) parent = firstCreated;
      else if (topic !== null)
        parent = lastOf(store().nodes, (n) => !isLiveOrSticker(n) && n.id !== id && n.data.topicId === topic)?.id ?? null;
    }
    if (parent !== null && topic !== null && !created.includes(parent)) {
      const parentTopic = store().nodes.find((n) => n.id === parent)?.data.topicId;
      // Nodes of another topic stay apart: the new node becomes a root of its own topic.
      if (parentTopic !== undefined && parentTopic !== topic) parent = null;
    }
    if (parent === id) parent = null;
    if (parent !== null) store().reparentNodeById(id, parent);
    if (trigger === "anchor") topicAnchor = id;
    ctx.host.countCreated();
  }
  return created;
}
