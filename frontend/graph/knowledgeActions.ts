// The toolbar's two knowledge actions: a note beside the node, or a small tree under it.
// A lookup remembers the board and node it began for and drops its result when they changed.
import { useBoardStore } from "../session/boardStore";
import { useGraphStore } from "./graphStore";
import { cutText } from "../model/textCut";
import { lookupKnowledge, knowledgeTopic, type KnowledgeResult } from "./knowledgeLookup";

export const NOT_FOUND_TEXT = "情報が見つかりませんでした";

export type KnowledgeOutcome = { ok: true } | { ok: false; error: string } | { ok: true; dropped: true };

type Lookup = (label: string) => Promise<KnowledgeResult | null>;

async function lookupFor(nodeId: string, lookup: Lookup): Promise<{ result: KnowledgeResult } | KnowledgeOutcome | null> {
  const node = useGraphStore.getState().nodes.find((n) => n.id === nodeId);
  if (!node) return null;
  const topic = knowledgeTopic(node.data.label ?? "");
  if (!topic) return null;
  const boardId = useBoardStore.getState().activeBoardId;
  const label = node.data.label;
  const result = await lookup(topic);
  const now = useGraphStore.getState().nodes.find((n) => n.id === nodeId);
  if (useBoardStore.getState().activeBoardId !== boardId || !now || now.data.label !== label) return { ok: true, dropped: true };
  if (!result) return { ok: false, error: NOT_FOUND_TEXT };
  return { result };
}

function errorText(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

/** Null when the node has no topic to look up (the click does nothing). */
export async function addKnowledgeNote(nodeId: string, lookup: Lookup = lookupKnowledge): Promise<KnowledgeOutcome | null> {
  try {
    const r = await lookupFor(nodeId, lookup);
    if (!r || !("result" in r)) return r;
    const { result } = r;
    useGraphStore
      .getState()
      .addKnowledgeSticky(nodeId, cutText(result.definition, 100), result.primarySourceUrl, result.thumbnailUrl, result.facts.map((f) => f.label));
    return { ok: true };
  } catch (e) {
    return { ok: false, error: errorText(e) };
  }
}

export async function addKnowledgeTree(nodeId: string, lookup: Lookup = lookupKnowledge, now = Date.now): Promise<KnowledgeOutcome | null> {
  try {
    const r = await lookupFor(nodeId, lookup);
    if (!r || !("result" in r)) return r;
    const { result } = r;
    const g = () => useGraphStore.getState();
    // The whole tree is one user action: one undo step takes it back.
    g().inOneStep(() => {
      const group = `knowledge-${now()}`;
      const d = g().captureNode(cutText(result.definition, 80), group, null);
      g().reparentNodeById(d, nodeId);
      g().markNodeAsKnowledge(d, result.primarySourceUrl, result.thumbnailUrl);
      g().markEdgeAsKnowledge(nodeId, d);
      const ids = [d];
      for (const fact of result.facts) {
        const f = g().captureNode(cutText(fact.label, 50), group, null);
        g().reparentNodeById(f, d);
        g().markNodeAsKnowledge(f, result.primarySourceUrl);
        g().markEdgeAsKnowledge(d, f);
        ids.push(f);
      }
      const topicId = g().nodes.find((n) => n.id === nodeId)?.data.topicId;
      if (topicId) g().assignTopicId(ids, topicId);
      g().placeChildrenBelowParent(nodeId, ids, "tree");
    });
    return { ok: true };
  } catch (e) {
    return { ok: false, error: errorText(e) };
  }
}
