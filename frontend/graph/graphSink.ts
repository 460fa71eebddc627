// The graph board's side of the recording: interims show on the live node and wait
// for their soft commit, statements go to the recording's buffer, which sends them
// to the extraction in batches. The live node and the graph's reset serve every kind.
import { LIVE_NODE_ID } from "../model/ids";
import type { LiveDisplay, SinkContext, StatementSink } from "../session/recording/boardSink";
import { useGraphStore } from "./graphStore";

const graph = () => useGraphStore.getState();

/** The live node and the graph as a whole: the board's graph is there whatever the kind. */
export const graphLiveDisplay: LiveDisplay = {
  clearLiveOf(id) {
    const live = graph().nodes.find((n) => n.id === LIVE_NODE_ID || n.data.isLive);
    if (live && live.data.utteranceId !== undefined && live.data.utteranceId !== id) return false;
    graph().clearLiveNode();
    return true;
  },
  clearLive: () => graph().clearLiveNode(),
  clear: () => graph().replaceGraph({}),
};

export function createGraphSink(ctx: SinkContext): StatementSink {
  const { buffer, softCommits } = ctx;

  const softCommit = (id: string, text: string) => {
    if (!softCommits.add(id)) return;
    graph().clearLiveNode();
    ctx.patch({ interimText: "" });
    buffer.push({ id, text, topicId: ctx.currentTopicId() });
    ctx.logPlain(id, text);
    ctx.patch({ activeId: id });
    buffer.schedule();
  };

  const commitFinal = (id: string, text: string) => {
    if (graphLiveDisplay.clearLiveOf(id)) ctx.patch({ interimText: "" });
    softCommits.cancelRest();
    ctx.patch({ activeId: id });
    // Soft-committed and still waiting: the final text replaces the soft-committed one.
    // Already flushed: the final text only goes to the log.
    if (!softCommits.has(id)) buffer.push({ id, text, topicId: ctx.currentTopicId() });
    else buffer.replaceWaiting(id, text);
    ctx.logPlain(id, text);
    softCommits.forget(id);
    ctx.forgetInterim(id);
    buffer.schedule();
  };

  return {
    usesGraph: true,
    summarises: true,
    wholeFinals: false,
    interim(id, longest) {
      if (softCommits.has(id)) return;
      ctx.patch({ interimText: longest });
      graph().setLiveNodeText(longest, id);
      softCommits.watch(id);
    },
    commit: (id, text, final) => (final ? commitFinal(id, text) : softCommit(id, text)),
  };
}
