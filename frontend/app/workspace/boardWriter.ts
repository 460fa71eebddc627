// Board files written one after another, in the order the writes were made, and what a write
// that landed, failed or found its file gone changes in the workspace.
import type { BoardMeta, BoardSnapshot } from "../../model/types";
import { trackWrite } from "../../platform/quitFlush";
import type { GoneFiles } from "./goneFiles";
import type { HandOver } from "./handOver";
import { takeSaveOutcome, type Notify } from "./outsideEdits";
import type { SaveHealth } from "./saveHealth";
import type { WorkspaceRecord } from "./workspaceState";
import * as vault from "./vaultPort";

export interface WriteQueue {
  /** Writes the board's file after every write made before it; a quit waits for it. `passText`
   *  sees the text just before it is written. */
  write(folder: string, board: BoardMeta, snapshot: BoardSnapshot, passText?: (text: string) => string): Promise<vault.SaveOutcome>;
}

/** Every board file the workspace writes goes through `write` here. `texts` keeps each record's
 *  text, so that a write builds only the records changed since the last. */
export function createWriteQueue(texts = new vault.RecordTexts()): WriteQueue {
  let last: Promise<unknown> = Promise.resolve();
  return {
    write(folder, board, snapshot, passText = (text) => text) {
      // Built in slices so the window keeps answering.
      const run = async () =>
        vault.saveBoardFile(folder, board.id, passText(await vault.writeBoardFileInSlices(board, snapshot, { texts })), board.name);
      const done = last.then(run, run);
      last = done.catch(() => {});
      return trackWrite(done);
    },
  };
}

export interface BoardWriterDeps {
  record: WorkspaceRecord;
  queue: WriteQueue;
  gone: GoneFiles;
  health: SaveHealth;
  notify: Notify;
  /** The file was deleted or renamed outside: nothing was written; a scan tells which. */
  fileGone(id: string): void;
  /** The shell's copy of what is to be written; absent: none is kept. */
  handOver?: Pick<HandOver, "seq" | "writing" | "written">;
}

export interface BoardWriter {
  /** Writes the board's file; true when it was written. */
  write(board: BoardMeta, snapshot: BoardSnapshot): Promise<boolean>;
}

export function createBoardWriter(deps: BoardWriterDeps): BoardWriter {
  return {
    async write(board, snapshot) {
      const folder = deps.record.get().vaultPath;
      // A board whose file another program deleted waits for the user's choice.
      if (!folder || deps.gone.has(board.id)) return false;
      const handOver = deps.handOver;
      const at = handOver?.seq ?? 0;
      const passText = handOver ? (text: string) => handOver.writing(board.id, at, text) : undefined;
      try {
        const outcome = await deps.queue.write(folder, board, snapshot, passText);
        const written = outcome.kind !== "gone";
        deps.record.send({ type: "save-landed", id: board.id, name: board.name, written });
        deps.health.landed();
        if (!written) {
          deps.fileGone(board.id);
          return false;
        }
        deps.handOver?.written(board.id, at);
        takeSaveOutcome(folder, board.id, outcome, deps.notify);
        return true;
      } catch (e) {
        await deps.health.failed(board, folder, e);
        return false;
      }
    },
  };
}
