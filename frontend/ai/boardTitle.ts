// A title and an emoji for a graph board, asked of the model when recording stops.
import { cutText } from "../model/textCut";
import { isAiEnabled, loadAiConfig } from "./aiConfig";
import { callModel } from "./callModel";
import { BOARD_TITLE_PROMPT } from "./debugPrompts";
import { isRecord, leadingEmoji, stripCodeFences, tryParseJson } from "./replyJson";

export interface BoardTitle {
  title: string;
  emoji: string;
}

const TITLE_BUDGET = 120;

export function boardTitleUserText(labels: readonly string[]): string {
  return "ノード一覧:\n" + labels.map((label, i) => `${i + 1}. ${label}`).join("\n");
}

/** The title (at most 30 units) and emoji of a reply ("💬" when it gives none), or null. */
export function readBoardTitle(reply: string): BoardTitle | null {
  const parsed = tryParseJson(stripCodeFences(reply));
  if (!isRecord(parsed) || typeof parsed.title !== "string" || parsed.title === "") return null;
  return { title: cutText(parsed.title, 30), emoji: leadingEmoji(parsed.emoji) ?? "💬" };
}

/** Null with fewer than two labels, with the switch off, or when the call or its reading fails. */
export async function suggestBoardTitle(labels: readonly string[]): Promise<BoardTitle | null> {
  if (labels.length < 2 || !isAiEnabled()) return null;
  try {
    const reply = await callModel(loadAiConfig(), BOARD_TITLE_PROMPT, boardTitleUserText(labels), TITLE_BUDGET);
    return readBoardTitle(reply);
  } catch {
    return null;
  }
}
