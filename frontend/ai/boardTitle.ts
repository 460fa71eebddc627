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

/** A board name is one line: line breaks and tabs become spaces. */
const LINE_BREAKS_AND_TABS = /[\t\n\v\f\r\u0085\u2028\u2029]/g;

/** The title (one line, trimmed, at most 30 units) and emoji of a reply ("💬" when it gives
 *  none), or null when it gives no title or a blank one. */
export function readBoardTitle(reply: string): BoardTitle | null {
  const parsed = tryParseJson(stripCodeFences(reply));
  if (!isRecord(parsed) || typeof parsed.title !== "string") return null;
  const title = cutText(parsed.title.replace(LINE_BREAKS_AND_TABS, " ").trim(), 30).trimEnd();
  if (title === "") return null;
  return { title, emoji: leadingEmoji(parsed.emoji) ?? "💬" };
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
