// What a node's label means: an encyclopedia summary in Japanese, then English,
// else what the configured model knows.
import { askModelKnowledge, extractKnowledgeFacts, type KnowledgeFact } from "../ai/knowledge";
import { knowledgeHosts } from "./knowledgeHosts";
import { cutText } from "../model/textCut";

export const WIKIPEDIA_TIMEOUT_MS = 4000;

export interface KnowledgeResult {
  definition: string;
  facts: KnowledgeFact[];
  primarySourceUrl: string;
  thumbnailUrl?: string;
  source: "wikipedia" | "ai-internal";
}

export interface WikipediaSummary {
  extract: string;
  url: string;
  thumbnailUrl?: string;
}

/** An address from a reply is kept only when it is https. */
function httpsOrUndefined(value: unknown): string | undefined {
  if (typeof value !== "string") return undefined;
  try {
    return new URL(value).protocol === "https:" ? value : undefined;
  } catch {
    return undefined;
  }
}

const field = (o: unknown, ...keys: string[]): unknown => {
  let v = o;
  for (const k of keys) v = v && typeof v === "object" ? (v as Record<string, unknown>)[k] : undefined;
  return v;
};

async function fetchOne(lang: "ja" | "en", title: string): Promise<WikipediaSummary | null> {
  const base = knowledgeHosts().wikipedia[lang];
  const ctrl = new AbortController();
  const timer = setTimeout(() => ctrl.abort(), WIKIPEDIA_TIMEOUT_MS);
  try {
    const res = await fetch(`${base}/api/rest_v1/page/summary/${encodeURIComponent(title)}`, {
      headers: { accept: "application/json" },
      signal: ctrl.signal,
    });
    if (!res.ok) return null;
    const body: unknown = await res.json();
    // The plain-text extract only; the HTML form is never used.
    const extract = field(body, "extract");
    if (field(body, "type") !== "standard" || typeof extract !== "string" || extract.trim() === "") return null;
    const url = httpsOrUndefined(field(body, "content_urls", "desktop", "page")) ?? `${base}/wiki/${encodeURIComponent(title)}`;
    const thumbnailUrl =
      httpsOrUndefined(field(body, "thumbnail", "source")) ?? httpsOrUndefined(field(body, "originalimage", "source"));
    return { extract, url, thumbnailUrl };
  } catch {
    return null;
  } finally {
    clearTimeout(timer);
  }
}

export async function fetchWikipediaSummary(title: string): Promise<WikipediaSummary | null> {
  return (await fetchOne("ja", title)) ?? (await fetchOne("en", title));
}

/** The extract's first sentence, trimmed, at most 80 characters. */
export function firstSentence(extract: string): string {
  return cutText(extract.split(/[。.!?]/)[0].trim(), 80);
}

export function sentenceFacts(extract: string): KnowledgeFact[] {
  return extract
    .split(/[。.!?]/)
    .map((s) => s.trim())
    .filter((s) => s.length >= 6 && s.length <= 80)
    .slice(0, 3)
    .map((s) => ({ label: cutText(s, 30) }));
}

export async function lookupKnowledge(label: string): Promise<KnowledgeResult | null> {
  const topic = label.trim();
  if (!topic) return null;
  const summary = await fetchWikipediaSummary(topic);
  if (summary) {
    const modelFacts = await extractKnowledgeFacts(summary.extract, topic);
    return {
      definition: `📖 ${firstSentence(summary.extract)}`,
      facts: modelFacts.length > 0 ? modelFacts : sentenceFacts(summary.extract),
      primarySourceUrl: summary.url,
      thumbnailUrl: summary.thumbnailUrl,
      source: "wikipedia",
    };
  }
  const known = await askModelKnowledge(topic);
  if (!known) return null;
  return {
    definition: `💡 ${known.definition}`,
    facts: known.facts,
    primarySourceUrl: `${knowledgeHosts().search}/search?q=${encodeURIComponent(topic)}`,
    source: "ai-internal",
  };
}

/** The label without its leading emoji, trimmed. */
export function knowledgeTopic(label: string): string {
  return label.replace(/^(?:\p{Extended_Pictographic}(?:\u200d|\ufe0f|[\u{1f3fb}-\u{1f3ff}])*)+\s*/u, "").trim();
}
