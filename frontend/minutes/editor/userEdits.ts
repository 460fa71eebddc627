// Typing, pasting, dropping and deleting by the user, told apart from the formatter's changes.
import type { EditorState, Extension, Transaction } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { minutesCallback } from "./minutesCommands";

export interface EditRange {
  from: number;
  to: number;
}

/** Whether the transaction is the user's own typing or deletion (undo and redo are not). */
export function isUserEdit(tr: Transaction): boolean {
  if (!tr.docChanged || tr.annotation(minutesCallback)) return false;
  return tr.isUserEvent("input") || tr.isUserEvent("delete");
}

/** The ranges of new text the transaction leaves, in the new document; none for a pure deletion. */
export function insertedRanges(tr: Transaction): EditRange[] {
  const out: EditRange[] = [];
  tr.changes.iterChangedRanges((_fa, _ta, fromB, toB) => {
    if (toB > fromB) out.push({ from: fromB, to: toB });
  }, true);
  return out;
}

export interface UserEditOptions {
  /** Called after every update holding a user edit, with the new text ranges it left. */
  onEdit(ranges: EditRange[], state: EditorState): void;
}

export function recordUserEdits(options: UserEditOptions): Extension {
  return EditorView.updateListener.of((update) => {
    const edits = update.transactions.filter(isUserEdit);
    if (edits.length === 0) return;
    options.onEdit(edits.flatMap(insertedRanges), update.state);
  });
}
