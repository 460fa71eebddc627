// The quips ("honne"): prompts by kind and language, the user text, and the cleaning of replies.
import { cutText } from "../model/textCut";
import { isRecord, stripCodeFences, tryParseJson } from "./replyJson";
import { HONNE_INSTRUCTIONS, HONNE_PROMPTS, type HonneKind, type HonneLanguage } from "./debugPrompts";

export type { HonneKind, HonneLanguage };

/** Token budget of a quip call. */
export const HONNE_BUDGET = 80;

export function honnePrompt(kind: HonneKind, language: HonneLanguage): string {
  return HONNE_PROMPTS[language][kind];
}

/** Earlier statements are shown only for "gaya-contradiction"; the statement is trimmed. */
export function honneUserText(
  kind: HonneKind,
  language: HonneLanguage,
  statement: string,
  recent: readonly string[],
): string {
  const en = language === "en";
  let text = "";
  if (kind === "gaya-contradiction" && recent.length > 0) {
    text += (en ? "Recent statements (oldest first):" : "直近の発言（古い順）:") + "\n";
    text += recent.map((s, i) => `${i + 1}. ${s}`).join("\n") + "\n\n";
  }
  text += (en ? "Latest statement:" : "最新の発言:") + "\n" + statement.trim() + "\n\n";
  return text + HONNE_INSTRUCTIONS[language][kind];
}

/** A reply that is a JSON object of one text field (a model that answers in JSON anyway): that text. */
function unwrapJsonQuip(reply: string): string {
  const parsed = tryParseJson(stripCodeFences(reply));
  if (!isRecord(parsed)) return reply;
  const values = Object.values(parsed);
  return values.length === 1 && typeof values[0] === "string" ? values[0] : reply;
}

/** The quip without brackets, prefixes and extra spaces, at most 40 units; null when nothing is left. */
export function cleanQuip(reply: string): string | null {
  const text = unwrapJsonQuip(reply)
    .replace(/^「/, "")
    .replace(/」$/, "")
    .replace(/^(?:本音|心の声|ガヤ|本心)[:：]\s*/, "")
    .replace(/\s+/g, " ")
    .trim();
  return text === "" ? null : cutText(text, 40);
}
