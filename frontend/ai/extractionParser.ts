// Reading an extraction reply into node candidates: lenient JSON, label clean-up,
// trigger hygiene against the batch text, and the filter of labels that say nothing.
import type { NodeTrigger } from "../model/types";
import { isRecord, leadingEmoji, parseSpan, stripCodeFences, tryParseJson } from "./replyJson";

export interface ExtractedNode {
  label: string;
  position?: string;
  emoji?: string;
  trigger: NodeTrigger | null;
}

export const STOP_LABELS: readonly string[] = [
  "発話者", "発言者", "話者", "話し手", "聞き手", "発話", "発言", "会話", "コメント", "感想",
  "意見", "回答", "質問", "ユーザー", "相手", "本人", "アプリ", "ツール", "サービス", "システム",
  "プロダクト", "今", "前", "後", "次", "もの", "こと", "話", "内容", "件",
  "テーマ", "トピック", "タスク", "プロジェクト", "ノート", "今やってること", "今の話", "今後の話", "一連の流れ", "一連の話",
];

const TRIGGERS: readonly NodeTrigger[] = ["anchor", "branch", "contrast", "summary"];

export function asTrigger(value: unknown): NodeTrigger | null {
  return TRIGGERS.includes(value as NodeTrigger) ? (value as NodeTrigger) : null;
}

const GENERIC_TAILS = ["機能", "システム", "サービス", "プロセス", "手段", "方式", "方法"];

const CONTRAST_WORDS =
  /問題|懸念|リスク|失敗|見失|忘れ|不安|困|無理|制約|難しい|遅い|高い|不足|未解決|未完|矛盾|衝突|障壁|ハードル|気になる|ネック|批判|反対|デメリット|喪失|欠如|ロス|迷い|見えない|ADHD|障害|脱線|散らばる|逸れ/;
const BRANCH_WORDS =
  /別案|代替|選択肢|分岐|案[A-Z\u30A1-\u30F6]|プランB|オプション|可能性|新ライン|新方向|別ルート|たとえば|起源|由来|定義|アプローチ/;
const SUMMARY_WORDS = /結論|まとめ|決定|合意|採用|決まった|やる|進める|確定|方針|目標|リリース|理想|ゴール|したい/;
const SUMMARY_PHRASES = /つまり|結局|まとめると|要するに|というわけで|決まった|決めましょう/;
const SUMMARY_ENDINGS = /(?:だね|かな|でしょう|でしょー|でしょ|ですよね|ってことだ|でいいかな)[。!?]?$|って感じ|んじゃない|とまとめ|でいきまし/;
const BATCH_BRANCH = /例えば|たとえば|あるいは|別の|もう一つ/;
const BATCH_CONTRAST = /でも|しかし|ただ|問題|難し/;
const ONLY_SYMBOLS = /^[0-9\s.,!?！？。、・…\-_=+*#<>(){}[\]]*$/;
const PARTICLES = ["の", "を", "に", "が", "で", "へ", "と", "は"];

function candidatesOf(value: unknown): unknown[] | null {
  if (Array.isArray(value)) return value;
  if (isRecord(value)) {
    if (Array.isArray(value.nodes)) return value.nodes;
    if (typeof value.label === "string") return [value];
  }
  return null;
}

function rawCandidates(reply: string): unknown[] {
  const text = stripCodeFences(reply);
  const parsed = tryParseJson(text);
  if (parsed !== undefined) return candidatesOf(parsed) ?? [];
  return candidatesOf(parseSpan(text, "[", "]")) ?? [];
}

/** Cuts trailing generic nouns (機能, システム, ...) unless fewer than 3 characters would remain. */
export function trimGenericTail(label: string): string {
  let out = label;
  for (;;) {
    const tail = GENERIC_TAILS.find((t) => out.endsWith(t));
    if (!tail) break;
    out = out.slice(0, -tail.length).trim();
  }
  return out.length < 3 ? label : out;
}

/** A label that says nothing: a stop label, its short "の" phrase or particle form, too short, or only digits and signs. */
export function isStopLabel(label: string): boolean {
  if (label.length < 3 || ONLY_SYMBOLS.test(label)) return true;
  for (const stop of STOP_LABELS) {
    if (label === stop) return true;
    if (label.startsWith(stop + "の") && label.length - stop.length - 1 <= 6) return true;
    if (label.length === stop.length + 1 && label.startsWith(stop) && PARTICLES.includes(label.slice(-1))) return true;
  }
  return false;
}

function hasSummaryCue(batch: string): boolean {
  return SUMMARY_PHRASES.test(batch) || SUMMARY_ENDINGS.test(batch);
}

function hygiene(nodes: ExtractedNode[], batch: string): ExtractedNode[] {
  return nodes.map((node, index) => {
    const { label } = node;
    let trigger = node.trigger;
    if (trigger === "branch" && !BRANCH_WORDS.test(label) && !BRANCH_WORDS.test(batch) && !BATCH_BRANCH.test(batch)) {
      trigger = null;
    } else if (trigger === "contrast" && !CONTRAST_WORDS.test(label) && !CONTRAST_WORDS.test(batch) && !BATCH_CONTRAST.test(batch)) {
      trigger = null;
    } else if (trigger === "summary" && !SUMMARY_WORDS.test(label) && !SUMMARY_WORDS.test(batch) && !hasSummaryCue(batch)) {
      trigger = null;
    } else if (trigger === null) {
      if (CONTRAST_WORDS.test(label)) trigger = "contrast";
      else if (BRANCH_WORDS.test(label)) trigger = "branch";
      else if (SUMMARY_WORDS.test(label)) trigger = "summary";
      else if (index === nodes.length - 1 && hasSummaryCue(batch)) trigger = "summary";
    }
    return trigger === node.trigger ? node : { ...node, trigger };
  });
}

/** Node candidates of an extraction reply; never throws, and a reply that does not parse gives []. */
export function parseExtractionReply(reply: string, batchText: string): ExtractedNode[] {
  const nodes: ExtractedNode[] = [];
  let anchorSeen = false;
  for (const raw of rawCandidates(reply)) {
    if (!isRecord(raw) || typeof raw.label !== "string" || raw.label.trim() === "") continue;
    let trigger = asTrigger(raw.trigger);
    if (trigger === "anchor") {
      if (anchorSeen) trigger = null;
      anchorSeen = true;
    }
    const node: ExtractedNode = { label: trimGenericTail(raw.label.trim()), trigger };
    if (typeof raw.position === "string" && raw.position.trim() !== "") node.position = raw.position.trim();
    const emoji = leadingEmoji(raw.emoji);
    if (emoji !== undefined) node.emoji = emoji;
    nodes.push(node);
  }
  return hygiene(nodes, batchText).filter((n) => !isStopLabel(n.label));
}
