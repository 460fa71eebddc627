// The live node: the speech being recognised, shown below the last node and never recorded for undo.
import { LIVE_NODE_ID } from "../../model/ids";
import { nodeSize } from "../layout";
import type { GraphNode, GraphNodeData } from "../../model/types";
import type { GraphState, StoreAccess } from "./graphState";
import { baseData, liveOf, NODE_TYPE, withoutLive } from "./graphRecords";

export function liveNodeActions({ get, set }: StoreAccess): Pick<GraphState, "setLiveNodeText" | "clearLiveNode"> {
  return {
    setLiveNodeText(text, utteranceId) {
      const s = get();
      const i = s.liveNodeId ? s.nodes.findIndex((n) => n.id === s.liveNodeId) : -1;
      if (i >= 0) {
        const live = s.nodes[i];
        if (live.data.label === text && live.data.utteranceId === utteranceId) return;
        const nodes = s.nodes.slice();
        nodes[i] = { ...live, data: { ...live.data, label: text, utteranceId } };
        set({ nodes });
        return;
      }
      const others = withoutLive(s.nodes);
      let position = { x: 240, y: 100 };
      const last = others[others.length - 1];
      if (last) {
        position = {
          x: Math.round(last.position.x + nodeSize(last).width / 2 - 100),
          y: last.position.y + 90,
        };
      }
      const data: GraphNodeData = {
        ...baseData(text, "live"),
        isLive: true,
        provisional: true,
        analysisStage: "live",
      };
      if (utteranceId !== undefined) data.utteranceId = utteranceId;
      const live: GraphNode = {
        id: LIVE_NODE_ID,
        type: NODE_TYPE,
        position,
        draggable: false,
        selectable: false,
        data,
      };
      set({ nodes: [...others, live], liveNodeId: LIVE_NODE_ID });
    },

    clearLiveNode() {
      const s = get();
      if (!liveOf(s.nodes) && s.liveNodeId === null) return;
      set({ nodes: withoutLive(s.nodes), liveNodeId: null });
    },
  };
}
