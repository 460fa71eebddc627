// The model's part of the knowledge cards: facts from an encyclopedia extract,
// or a definition and facts from the model's own knowledge.
import { cutText } from "../model/textCut";
import { isAiEnabled, loadAiConfig } from "./aiConfig";
import { callModel } from "./callModel";
import { KNOWLEDGE_CARD_PROMPT, KNOWLEDGE_FACTS_PROMPT } from "./debugPrompts";
import { isRecord, leadingEmoji, parseSpan, stripCodeFences, tryParseJson } from "./replyJson";

export interface KnowledgeFact {
  label: string;
}

export interface ModelKnowledge {
  definition: string;
  facts: KnowledgeFact[];
}

const FACTS_BUDGET = 240;
const CARD_BUDGET = 320;

function factLabel(raw: Record<string, unknown>): string {
  const label = String(raw.label).trim();
  const emoji = leadingEmoji(raw.emoji);
  return emoji !== undefined ? `${emoji} ${label}` : label;
}

export function knowledgeFactsUserText(extract: string, topic: string): string {
  return `トピック: 「${topic}」\n\n解説:\n${cutText(extract, 800)}\n\n2〜3 件の主要事実を抽出してください。`;
}

export function knowledgeCardUserText(topic: string): string {
  return `トピック: 「${topic}」`;
}

/** Up to 3 facts of a reply; [] when it has none or does not parse. */
export function readKnowledgeFacts(reply: string): KnowledgeFact[] {
  const text = stripCodeFences(reply);
  let parsed = tryParseJson(text);
  if (!Array.isArray(parsed)) parsed = parseSpan(text, "[", "]");
  if (!Array.isArray(parsed)) return [];
  return parsed
    .filter((el): el is Record<string, unknown> => isRecord(el) && typeof el.label === "string" && el.label.trim() !== "")
    .map((el) => ({ label: factLabel(el) }))
    .slice(0, 3);
}

/** A definition and up to 3 facts, or null unless both are present. */
export function readModelKnowledge(reply: string): ModelKnowledge | null {
  const text = stripCodeFences(reply);
  let parsed = tryParseJson(text);
  if (parsed === undefined) parsed = parseSpan(text, "{", "}");
  if (!isRecord(parsed)) return null;
  const definition = typeof parsed.definition === "string" ? parsed.definition.trim() : "";
  const facts = (Array.isArray(parsed.facts) ? parsed.facts : [])
    .filter((el): el is Record<string, unknown> => isRecord(el) && typeof el.label === "string")
    .map((el) => ({ label: factLabel(el) }))
    .slice(0, 3);
  return definition !== "" && facts.length > 0 ? { definition, facts } : null;
}

/** Model facts for an extract; [] (the caller's cue for its sentence fallback) when off or failing. */
export async function extractKnowledgeFacts(extract: string, topic: string): Promise<KnowledgeFact[]> {
  if (!isAiEnabled()) return [];
  try {
    const reply = await callModel(loadAiConfig(), KNOWLEDGE_FACTS_PROMPT, knowledgeFactsUserText(extract, topic), FACTS_BUDGET);
    return readKnowledgeFacts(reply);
  } catch {
    return [];
  }
}

/** A knowledge card from the model itself; null when off, failing or incomplete. */
export async function askModelKnowledge(topic: string): Promise<ModelKnowledge | null> {
  if (!isAiEnabled()) return null;
  try {
    const reply = await callModel(loadAiConfig(), KNOWLEDGE_CARD_PROMPT, knowledgeCardUserText(topic), CARD_BUDGET);
    return readModelKnowledge(reply);
  } catch {
    return null;
  }
}
