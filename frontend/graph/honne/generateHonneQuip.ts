// One quip from the language model for one statement; nothing when it cannot be had.
import { isAiEnabled, loadAiConfig } from "../../ai/aiConfig";
import { callTextModel } from "../../ai/callModel";
import { cleanQuip, HONNE_BUDGET, honnePrompt, honneUserText, type HonneKind } from "../../ai/honne";
import { getHonneLanguage } from "./honneSettings";

/** The cleaned quip (at most 40 units), or null: no model, switch off, blank statement, or any failure. */
export async function generateHonneQuip(statement: string, earlier: readonly string[], kind: HonneKind): Promise<string | null> {
  if (!isAiEnabled() || statement.trim() === "") return null;
  try {
    const config = loadAiConfig();
    if (!config) return null;
    const language = getHonneLanguage();
    const reply = await callTextModel(config, honnePrompt(kind, language), honneUserText(kind, language, statement, earlier), HONNE_BUDGET);
    return cleanQuip(reply);
  } catch {
    // A quip is a joke on the side: a failed call shows nothing and is not retried.
    return null;
  }
}
