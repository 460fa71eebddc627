// Adding nodes: captured from speech, placed by the user, knowledge notes and images.
import type { BatchPlan } from "../batchPlan";
import { makeId } from "../../model/ids";
import type { GraphEdge, GraphNode, GraphNodeData, NodeTrigger } from "../../model/types";
import type { GraphState, StoreAccess } from "./graphState";
import { capturedNode, withCapturedNode } from "./graphChanges";
import { baseData, NODE_TYPE, STICKY_EDGE_STYLE } from "./graphRecords";

export { MAX_CAPTURED_LABEL } from "./graphChanges";
export const EMOJI_BURST_DELAY_MS = 120;

/** A knowledge note right of its node (at (224, -8) for a missing one), tied to it by a sticky edge. */
function knowledgeNote(
  anchor: GraphNode | undefined,
  nodeId: string,
  id: string,
  label: string,
  sourceUrl?: string,
  thumbnailUrl?: string,
  facts?: string[],
): { note: GraphNode; edge: GraphEdge } {
  const ax = anchor?.position.x ?? 0;
  const ay = anchor?.position.y ?? 0;
  const aw = anchor?.measured?.width ?? 200;
  const data: GraphNodeData = {
    ...baseData(label, `knowsticky-${id}`),
    lockedByUser: true,
    isSticker: true,
    kind: "knowledge",
  };
  if (sourceUrl !== undefined) data.sourceUrl = sourceUrl;
  if (thumbnailUrl !== undefined) data.thumbnailUrl = thumbnailUrl;
  if (facts !== undefined) data.knowledgeFacts = facts;
  const note: GraphNode = { id, type: NODE_TYPE, position: { x: ax + aw + 24, y: ay - 8 }, data };
  const edge: GraphEdge = {
    id: `e-sticky-${nodeId}-${id}`,
    source: nodeId,
    target: id,
    sourceHandle: "right-source",
    targetHandle: "left-target",
    style: STICKY_EDGE_STYLE,
    data: { kind: "sticky" },
  };
  return { note, edge };
}

type AddNodeActions = Pick<GraphState, "applyBatchPlan" | "captureNode" | "addManualNode" | "addKnowledgeSticky" | "addImageNode" | "dropLogEntry">;

export function addNodeActions({ get, set, recorded }: StoreAccess): AddNodeActions {
  return {
    applyBatchPlan: recorded((plan: BatchPlan) => {
      const { nodes, edges, logIdToNodeId } = plan.graph;
      set({ nodes, edges, logIdToNodeId });
      for (const burst of plan.bursts) setTimeout(() => set({ emojiBurst: { ...burst } }), EMOJI_BURST_DELAY_MS);
    }),

    // Captured nodes come from the speech pipeline, not the user: no undo step of their own.
    captureNode(label, logId, _parentLogId, emoji, speakerId) {
      const id = makeId("node");
      set(withCapturedNode(get(), capturedNode(id, label, logId, Date.now(), emoji, speakerId), logId));
      if (emoji) setTimeout(() => set({ emojiBurst: { emoji, nodeId: id } }), EMOJI_BURST_DELAY_MS);
      return id;
    },

    addManualNode: recorded((position: { x: number; y: number }, label?: string, trigger?: NodeTrigger | null, large?: boolean) => {
      const id = makeId("node");
      const given = label !== undefined && label !== "";
      const node: GraphNode = {
        id,
        type: NODE_TYPE,
        position: { x: position.x, y: position.y },
        data: {
          ...baseData(given ? label : "新しいノード", `manual-${id}`),
          trigger: trigger ?? null,
          lockedByUser: true,
          customLarge: large ?? false,
        },
      };
      set({ nodes: [...get().nodes, node], editingNodeId: given ? null : id });
      return id;
    }),

    addKnowledgeSticky: recorded((nodeId: string, label: string, sourceUrl?: string, thumbnailUrl?: string, facts?: string[]) => {
      const s = get();
      const id = makeId("knowsticky");
      const { note, edge } = knowledgeNote(s.nodes.find((n) => n.id === nodeId), nodeId, id, label, sourceUrl, thumbnailUrl, facts);
      set({ nodes: [...s.nodes, note], edges: [...s.edges, edge] });
      return id;
    }),

    // Pasted and dropped images make no undo step.
    addImageNode(position, imageData) {
      const id = makeId("image");
      const node: GraphNode = {
        id,
        type: NODE_TYPE,
        position: { x: position.x, y: position.y },
        data: { ...baseData("", `image-${id}`), lockedByUser: true, imageData },
      };
      set({ nodes: [...get().nodes, node] });
      return id;
    },

    // The canvas turns the drop into a manual node where it landed.
    dropLogEntry(drop) {
      set({ logDrop: { ...drop } });
    },
  };
}
