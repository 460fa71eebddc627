// What the workspace does when a board file's save or read finds text another program wrote:
// a board with no change of its own takes the file's new state; the user is told where any
// text Tessivo does not write went, or will go.
import { useGraphStore } from "../../graph/graphStore";
import { useBoardStore } from "../../session/boardStore";
import { othersTextNotice, outcomeNotice, reloadedNotice, unreadableOutsideNotice } from "./saveNotices";
import { applySnapshot } from "./snapshotBridge";
import { boardFileHoldsOthersText, boardPathOf, checkBoardFile, readBoardFile, type SaveOutcome } from "./vaultPort";

export type Notify = (text: string) => void;

const fileOf = (id: string) => boardPathOf(id) ?? id;

/** The board's file, just read, holds text Tessivo does not write: the user hears of it. */
export function noteReadFile(vault: string, id: string, notify: Notify): void {
  if (boardFileHoldsOthersText(vault, id)) notify(othersTextNotice(fileOf(id)));
}

function takeOutsideText(vault: string, id: string, text: string, sameBoard: boolean, notify: Notify): void {
  if (sameBoard) {
    noteReadFile(vault, id, notify);
    return;
  }
  let read: ReturnType<typeof readBoardFile>;
  try {
    read = readBoardFile(text);
  } catch {
    read = null;
  }
  if (!read?.hasData) {
    notify(unreadableOutsideNotice(fileOf(id)));
    return;
  }
  const boards = useBoardStore.getState();
  boards.saveSnapshot(id, read.snapshot);
  if (boards.activeBoardId === id) {
    useGraphStore.getState().clearUndoHistory();
    applySnapshot(read.snapshot);
  }
  notify(reloadedNotice(fileOf(id), boardFileHoldsOthersText(vault, id)));
}

/** Follows up a save: tells where another program's text went, or takes the file's new state. */
export function takeSaveOutcome(vault: string, id: string, outcome: SaveOutcome, notify: Notify): void {
  const notice = outcomeNotice(fileOf(id), outcome);
  if (notice) notify(notice);
  if (outcome.kind === "outside") takeOutsideText(vault, id, outcome.text, outcome.sameBoard, notify);
}

/** The shown board has no change waiting: its file is only compared with what was last seen;
 *  a file gone is handed to `onGone`. */
export async function checkShownFile(vault: string, id: string, notify: Notify, onGone: (id: string) => void): Promise<void> {
  try {
    const outcome = await checkBoardFile(vault, id);
    if (outcome.kind === "gone") onGone(id);
    else takeSaveOutcome(vault, id, outcome, notify);
  } catch {
    // The next focus or save compares again.
  }
}
