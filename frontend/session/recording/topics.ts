// Where a new topic of talk begins and what it is called: pure rules over the
// text of a final statement and the silence before it.
import { LIVE_NODE_ID } from "../../model/ids";
import { cutText } from "../../model/textCut";
import type { GraphNode } from "../../model/types";

/** Silence after which the next statement opens a new topic. */
export const TOPIC_SILENCE_MS = 10000;
/** Only the start of a statement can announce a change of topic. */
export const TOPIC_SHIFT_WINDOW = 16;
export const TOPIC_LABEL_MAX = 10;

const SHIFT_PHRASES = [
  "では",
  "それで",
  "それから",
  "次に",
  "そういえば",
  "ところで",
  "話は変わ",
  "別の話",
  "別件",
  "じゃあ",
  "あと",
  "もう一つ",
  "もう一点",
  "ちなみに",
  "ついで",
  "余談",
  "別の観点",
];

export const TOPIC_SHIFT_PATTERN = new RegExp(`^[\\s,、。]*(?:${SHIFT_PHRASES.join("|")})`);

// Tried in this order at each position: the first that matches is taken, so もう
// goes before もう一つ could match.
export const TOPIC_LEAD_FILLERS: readonly string[] = [
  "、",
  "。",
  "\\s",
  "はい",
  "もう",
  "まあ",
  "ねえ",
  "ねぇ",
  "あの",
  "えっと",
  "えーと",
  "そう",
  "そして",
  "それで",
  "では",
  "じゃあ",
  "あと",
  "それから",
  "次に",
  "そういえば",
  "ところで",
  "話は変わ",
  "別の話",
  "別件",
  "もう一つ",
  "もう一点",
  "ちなみに",
  "ついで",
  "余談",
  "別の観点",
  "例えば",
  "たとえば",
];

const LEAD_FILLER_RUN = new RegExp(`^(?:${TOPIC_LEAD_FILLERS.join("|")})+`);
const LEAD_PUNCTUATION = /^[\s,、。]+/;
const TOKEN = /[\u4E00-\u9FA0\u30A0-\u30FFA-Za-z0-9]{2,}/g;

export const TOPIC_STOP_WORDS: ReadonlySet<string> = new Set([
  "はい", "もう", "こんな", "そんな", "あんな", "いろいろ", "色々", "感じ", "感じで", "みたい",
  "けど", "けれど", "です", "ます", "でした", "ました", "ですね", "ですよね", "なんか", "ちょっと",
  "とか", "とかね", "こと", "もの", "よう", "ような", "ように", "ですか", "じゃん", "じゃ",
  "とき", "時", "場合", "ところ", "部分", "など", "ほう",
]);

/** A new topic: none is current, a long silence, or a shift phrase at the very start. */
export function isTopicStart(text: string, silenceMs: number, noCurrentTopic: boolean): boolean {
  if (noCurrentTopic || silenceMs >= TOPIC_SILENCE_MS) return true;
  return TOPIC_SHIFT_PATTERN.test(text.trim().slice(0, TOPIC_SHIFT_WINDOW));
}

/** The first two content tokens of the statement, cut to 10 characters; "" when it has none. */
export function topicLabelFromText(text: string): string {
  let rest = text.trim().replace(LEAD_PUNCTUATION, "");
  for (;;) {
    const next = rest.replace(LEAD_FILLER_RUN, "").trim();
    if (next === rest) break;
    rest = next;
  }
  if (rest === "") return "";
  const tokens = (rest.match(TOKEN) ?? []).filter((t) => !TOPIC_STOP_WORDS.has(t));
  return cutText(tokens.slice(0, 2).join(""), TOPIC_LABEL_MAX);
}

/** "話題 {n}" for a topic whose opening words gave no label. */
export function fallbackTopicLabel(listedTopics: number): string {
  return `話題 ${listedTopics + 1}`;
}

/** Nodes that count for a topic: not live, not stickers, not images. */
export function isCountedNode(node: GraphNode): boolean {
  return !node.data.isLive && node.id !== LIVE_NODE_ID && !node.data.isSticker && !node.data.imageData;
}

export function topicNodeCount(nodes: readonly GraphNode[], topicId: string): number {
  let n = 0;
  for (const node of nodes) if (node.data.topicId === topicId && isCountedNode(node)) n++;
  return n;
}
