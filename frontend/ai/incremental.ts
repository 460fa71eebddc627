// The node-generation prompts of the connection test and the reading of their replies.
import { tokenize } from "../text";
import type { GraphNode, NodeTrigger } from "../model/types";
import { isLocalProvider, loadUserContext } from "./aiConfig";
import { USER_CONTEXT_HEADING } from "./debugPrompts";
import { asTrigger } from "./extractionParser";
import { getIncrementalCorePrompt, getIncrementalOllamaPrompt } from "./promptStore";
import { isRecord, leadingEmoji, stripCodeFences, tryParseJson } from "./replyJson";

export const NODE_LEVELS = ["ROOT", "AGENDA", "DETAIL", "EVIDENCE", "SIDE"] as const;
export type IncrementalLevel = (typeof NODE_LEVELS)[number];
export type IncrementalAction = "create" | "grow" | "merge";

export interface IncrementalNode {
  label: string;
  trigger: NodeTrigger | null;
  level?: IncrementalLevel;
  action?: IncrementalAction;
  targetId?: string;
  emoji?: string;
}

/** Local providers and the on-device model take the short Ollama forms. */
function usesOllamaForm(provider: string): boolean {
  return isLocalProvider(provider) || provider === "apple";
}

/** The provider's node-generation prompt, with the user context appended when it is not blank. */
export function incrementalSystemPrompt(provider: string): string {
  const base = usesOllamaForm(provider) ? getIncrementalOllamaPrompt() : getIncrementalCorePrompt();
  const context = loadUserContext().trim();
  return context === "" ? base : base + "\n\n" + USER_CONTEXT_HEADING + "\n" + context;
}

const SHOWN_NODES = 24;
const RECENT_NODES = 6;

/** The graph section: the last 24 nodes, or with more nodes the 18 that share most tokens with the utterance and the last 6. */
export function graphContextText(nodes: readonly GraphNode[], utterance: string): string {
  if (nodes.length === 0) return "";
  let shown: readonly GraphNode[];
  if (nodes.length > SHOWN_NODES && utterance !== "") {
    const recent = nodes.slice(-RECENT_NODES);
    const others = nodes.slice(0, nodes.length - RECENT_NODES);
    const wanted = new Set(tokenize(utterance));
    const scored = others.map((node, index) => ({
      node,
      index,
      score: tokenize(node.data.label).filter((t) => wanted.has(t)).length,
    }));
    scored.sort((a, b) => b.score - a.score || a.index - b.index);
    shown = [...scored.slice(0, SHOWN_NODES - RECENT_NODES).map((s) => s.node), ...recent];
  } else {
    shown = nodes.slice(-SHOWN_NODES);
  }
  const header =
    nodes.length > SHOWN_NODES ? `[グラフ:全${nodes.length}件 / 関連${shown.length}件表示]` : `[グラフ:${nodes.length}件]`;
  const rows = shown.map((n) => `${n.id}: "${n.data.label}" ${n.data.trigger ?? "null"}`);
  return header + "\n" + rows.join("\n") + "\n";
}

export function incrementalUserPrompt(
  provider: string,
  utterance: string,
  recentLabels: readonly string[],
  nodes: readonly GraphNode[],
): string {
  const graph = graphContextText(nodes, utterance);
  if (usesOllamaForm(provider)) {
    const recent = recentLabels.length > 0 ? "直近:" + recentLabels.slice(-2).join(" / ") + "\n" : "";
    return graph + recent + "発言:" + utterance;
  }
  const recent = recentLabels.length > 0 ? "直近: " + recentLabels.slice(-3).join(" → ") + "\n" : "";
  return graph + recent + "発言: 「" + utterance + "」";
}

const ACTIONS: readonly IncrementalAction[] = ["create", "grow", "merge"];

/** Node records of a node-generation reply, or null when it does not parse or has no `nodes`. */
export function parseIncrementalReply(reply: string): IncrementalNode[] | null {
  const parsed = tryParseJson(stripCodeFences(reply));
  if (!isRecord(parsed) || !Array.isArray(parsed.nodes)) return null;
  const out: IncrementalNode[] = [];
  for (const raw of parsed.nodes) {
    if (!isRecord(raw)) continue;
    const label = typeof raw.label === "string" ? raw.label.trim() : "";
    if (label === "") continue;
    const node: IncrementalNode = { label, trigger: asTrigger(raw.trigger) };
    if (NODE_LEVELS.includes(raw.level as IncrementalLevel)) node.level = raw.level as IncrementalLevel;
    if (ACTIONS.includes(raw.action as IncrementalAction)) node.action = raw.action as IncrementalAction;
    if (typeof raw.targetId === "string" && raw.targetId !== "") node.targetId = raw.targetId;
    const emoji = leadingEmoji(raw.emoji);
    if (emoji !== undefined) node.emoji = emoji;
    out.push(node);
  }
  return out;
}
