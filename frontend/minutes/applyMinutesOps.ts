// Applying a reply's operations to the minutes, with the guards against oversized,
// blank and repeated text.
import type { MinutesOperation } from "../ai/minutesPrompts";
import { cleanMinutesText } from "./cleanMinutesText";
import { dropOverlap } from "./dropOverlap";

export const MAX_APPEND_LENGTH = 6000;
export const MAX_REPLACE_LENGTH = 50000;

export type ApplyFn = (markdown: string, append: boolean) => void;

export interface ApplyOptions {
  /**
   * False when the model saw only the tail of the minutes: a full replacement
   * would then delete the part it never saw, so it is refused.
   */
  sawWholeMinutes?: boolean;
}

export interface ApplyResult {
  applied: MinutesOperation[];
  rejected: MinutesOperation[];
  /** The rejected ones whose text may hold what the segments said: oversized or refused, not blank or repeated. */
  lost: MinutesOperation[];
}

/** Applies the operations in order through `applyFn`; a rejected one changes nothing. */
export function applyMinutesOps(
  ops: readonly MinutesOperation[],
  minutes: string,
  applyFn: ApplyFn,
  options: ApplyOptions = {},
): ApplyResult {
  const result: ApplyResult = { applied: [], rejected: [], lost: [] };
  let current = minutes;
  for (const op of ops) {
    if (op.type === "append") {
      if (op.markdown.trim() === "" || op.markdown.length > MAX_APPEND_LENGTH) {
        result.rejected.push(op);
        if (op.markdown.trim() !== "") result.lost.push(op);
        continue;
      }
      const text = dropOverlap(cleanMinutesText(op.markdown), current);
      if (text.trim() === "") {
        result.rejected.push(op);
        continue;
      }
      applyFn(text, true);
      current = current === "" ? text : current.endsWith("\n") ? current + text : `${current}\n${text}`;
      result.applied.push(op);
    } else {
      const refused = options.sawWholeMinutes === false;
      if (refused || op.markdown.trim() === "" || op.markdown.length > MAX_REPLACE_LENGTH) {
        result.rejected.push(op);
        if (op.markdown.trim() !== "") result.lost.push(op);
        continue;
      }
      applyFn(op.markdown, false);
      current = op.markdown;
      result.applied.push(op);
    }
  }
  return result;
}
