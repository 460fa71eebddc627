// What one batch's extracted labels do to the graph, computed from the graph as it is:
// each label either strengthens (and may move) a node that says the same, or becomes
// a new node with a trigger, a parent and the batch's topic. A plain function of its
// inputs; the store applies the result in one update.
import { nodeForCode } from "../ai/outline";
import { LIVE_NODE_ID } from "../model/ids";
import type { GraphNode } from "../model/types";
import type { ExtractionResult } from "../session/recording/types";
import { isUsableLabel, isWeakLabel } from "../text";
import { findMatchingNode } from "./processBatchMatch";
import {
  capturedNode,
  withCapturedNode,
  withParent,
  withRelayout,
  withTopic,
  withTrigger,
  withVitalityBoost,
  type WorkGraph,
} from "./store/graphChanges";

export const BOOST_ON_MATCH = 0.2;

export interface BatchPlanContext {
  batchId: string;
  /** The batch's topic, or null. */
  topic: string | null;
  /** The outline's codes, as the extraction saw them. */
  codeToId: ReadonlyMap<string, string>;
  speakerId?: string;
  /** The id of each new node, in the order they are made. */
  newId: () => string;
  now: number;
}

export interface BatchPlan {
  graph: WorkGraph;
  /** The ids of the nodes made, in reply order. */
  created: string[];
  /** New nodes with an emoji, to burst once placed. */
  bursts: { emoji: string; nodeId: string }[];
}

const isLiveOrSticker = (n: GraphNode) => n.id === LIVE_NODE_ID || !!n.data.isLive || !!n.data.isSticker;

function lastOf(nodes: readonly GraphNode[], keep: (n: GraphNode) => boolean): GraphNode | undefined {
  for (let i = nodes.length - 1; i >= 0; i--) if (keep(nodes[i])) return nodes[i];
  return undefined;
}

interface Placing {
  g: WorkGraph;
  readonly created: string[];
  readonly bursts: BatchPlan["bursts"];
  /** The topic's anchor so far. */
  anchor: string | null;
  readonly anchorless: boolean;
  anchorGiven: boolean;
}

/** Without a place from the reply an anchor stays a root; others hang under the topic's anchor, the batch's first node, or the topic's latest node. */
function parentOf(p: Placing, ctx: BatchPlanContext, id: string, position: string | undefined, trigger: string | null, firstCreated: string | undefined) {
  const { topic } = ctx;
  let parent = position ? nodeForCode(position, ctx.codeToId) : null;
  if (parent === null && trigger !== "anchor") {
    if (p.anchor !== null && p.anchor !== id) parent = p.anchor;
    else if (firstCreated !== undefined) parent = firstCreated;
    else if (topic !== null) parent = lastOf(p.g.nodes, (n) => !isLiveOrSticker(n) && n.id !== id && n.data.topicId === topic)?.id ?? null;
  }
  if (parent !== null && topic !== null && !p.created.includes(parent)) {
    const parentTopic = p.g.nodes.find((n) => n.id === parent)?.data.topicId;
    // Nodes of another topic stay apart: the new node becomes a root of its own topic.
    if (parentTopic !== undefined && parentTopic !== topic) parent = null;
  }
  return parent === id ? null : parent;
}

function placeNew(p: Placing, ctx: BatchPlanContext, extracted: ExtractionResult["nodes"][number], label: string): void {
  const id = ctx.newId();
  p.g = withCapturedNode(p.g, capturedNode(id, label, ctx.batchId, ctx.now, extracted.emoji, ctx.speakerId), ctx.batchId);
  if (extracted.emoji) p.bursts.push({ emoji: extracted.emoji, nodeId: id });
  let trigger = extracted.trigger ?? null;
  if (trigger === null && p.anchorless && !p.anchorGiven && p.created.length === 0) trigger = "anchor";
  if (trigger !== null) p.g = withTrigger(p.g, id, trigger);
  if (trigger === "anchor") p.anchorGiven = true;
  const firstCreated = p.created[0];
  p.created.push(id);
  const parent = parentOf(p, ctx, id, extracted.position, trigger, firstCreated);
  if (parent !== null) p.g = withParent(p.g, id, parent);
  if (trigger === "anchor") p.anchor = id;
}

/** The graph after the batch's labels, in reply order, then the topic given to the new nodes and one layout. */
export function planBatch(graph: WorkGraph, result: ExtractionResult, ctx: BatchPlanContext): BatchPlan {
  const { topic } = ctx;
  const anchor =
    topic === null ? null : (lastOf(graph.nodes, (n) => !isLiveOrSticker(n) && n.data.topicId === topic && n.data.trigger === "anchor")?.id ?? null);
  const p: Placing = { g: graph, created: [], bursts: [], anchor, anchorless: anchor === null, anchorGiven: false };
  for (const extracted of result.nodes) {
    const label = (extracted.label ?? "").trim();
    if (label === "" || !isUsableLabel(label) || isWeakLabel(label)) continue;
    const match = findMatchingNode(p.g.nodes, label);
    if (!match) {
      placeNew(p, ctx, extracted, label);
      continue;
    }
    p.g = withVitalityBoost(p.g, match.id, BOOST_ON_MATCH);
    const parent = extracted.position ? nodeForCode(extracted.position, ctx.codeToId) : null;
    if (parent !== null && parent !== match.id) p.g = withParent(p.g, match.id, parent);
  }
  if (p.created.length > 0 && topic !== null) p.g = withTopic(p.g, p.created, topic);
  if (result.nodes.length > 0) p.g = withRelayout(p.g);
  return { graph: p.g, created: p.created, bursts: p.bursts };
}
