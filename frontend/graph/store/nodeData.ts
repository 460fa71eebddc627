// Changes to one node's data (or a few nodes' topic), each replacing only the records it touches.
import type { GraphNodeData, NodeTrigger } from "../../model/types";
import type { GraphState, StoreAccess } from "./graphState";
import { withTopic, withVitalityBoost } from "./graphChanges";
import { patchNode } from "./graphRecords";

type NodeDataActions = Pick<
  GraphState,
  | "updateNodeLabel"
  | "updateNodeTrigger"
  | "updateNodeAccent"
  | "updateNodeSize"
  | "lockNode"
  | "assignTopicId"
  | "markNodeAsKnowledge"
  | "boostNodeVitality"
  | "setEditingNodeId"
>;

export function nodeDataActions({ get, set, recorded }: StoreAccess): NodeDataActions {
  const updateData = (id: string, patch: (d: GraphNodeData) => Partial<GraphNodeData>) => {
    const nodes = patchNode(get().nodes, id, patch);
    if (nodes !== get().nodes) set({ nodes });
  };

  return {
    updateNodeLabel: recorded((id: string, label: string) => updateData(id, () => ({ label }))),
    updateNodeTrigger: recorded((id: string, trigger: NodeTrigger | null) => updateData(id, () => ({ trigger }))),
    updateNodeAccent: recorded((id: string, accent: NodeTrigger | null) => updateData(id, () => ({ customAccent: accent }))),
    updateNodeSize: recorded((id: string, large: boolean) => updateData(id, () => ({ customLarge: large }))),
    markNodeAsKnowledge: recorded((id: string, sourceUrl?: string, thumbnailUrl?: string) =>
      updateData(id, () => ({ kind: "knowledge", sourceUrl, thumbnailUrl })),
    ),

    lockNode(id) {
      const n = get().nodes.find((x) => x.id === id);
      if (n && n.data.lockedByUser !== true) updateData(id, () => ({ lockedByUser: true }));
    },
    assignTopicId(ids, topicId) {
      const g = withTopic(get(), ids, topicId);
      if (g.nodes !== get().nodes) set({ nodes: g.nodes });
    },
    boostNodeVitality(id, amount) {
      const g = withVitalityBoost(get(), id, amount);
      if (g.nodes !== get().nodes) set({ nodes: g.nodes });
    },
    setEditingNodeId(id) {
      set({ editingNodeId: id });
    },
  };
}
