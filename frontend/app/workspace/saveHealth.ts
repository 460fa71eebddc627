// Whether saving reaches the vault folder: a failed save keeps its notice and is tried again
// every few seconds; a folder that went away (moved, unmounted) is looked for until it is back.
import type { BoardMeta } from "../../model/types";
import { boardFileLabel, saveFailedNotice, vaultAwayNotice } from "./saveNotices";
import type { SaveSchedule } from "./saveSchedule";
import type { WorkspaceRecord } from "./workspaceState";
import * as vault from "./vaultPort";

export interface SaveHealthDeps {
  record: WorkspaceRecord;
  schedule: Pick<SaveSchedule, "retryLater" | "stopRetrying">;
  /** The failed save's notice, kept until a save succeeds (null). */
  setSaveFailure(text: string | null): void;
  /** The vault folder is back: what waited for it goes on. */
  back(): void;
}

export interface SaveHealth {
  /** The vault folder was found gone (true) or there (false). */
  setAway(away: boolean): void;
  failed(board: BoardMeta, folder: string, error: unknown): Promise<void>;
  landed(): void;
}

export function createSaveHealth(deps: SaveHealthDeps): SaveHealth {
  const { record } = deps;
  return {
    setAway(away) {
      // Looked for again until it is back, also with no board shown.
      if (away) deps.schedule.retryLater();
      if (away === record.get().away) return;
      record.send({ type: "vault-away", away });
      if (away) {
        const folder = record.get().vaultPath;
        deps.setSaveFailure(folder ? vaultAwayNotice(folder) : null);
        return;
      }
      if (!record.get().saveFailing) deps.setSaveFailure(null);
      deps.back();
    },
    async failed(board, folder, e) {
      record.send({ type: "save-failed" });
      deps.schedule.retryLater();
      if (e instanceof vault.VaultAwayError || !(await vault.vaultFolderPresent(folder))) {
        record.send({ type: "vault-away", away: true });
        deps.setSaveFailure(vaultAwayNotice(folder));
      } else deps.setSaveFailure(saveFailedNotice(boardFileLabel(vault.boardPathOf(board.id), board.name), e));
    },
    landed() {
      deps.schedule.stopRetrying();
      deps.setSaveFailure(null);
    },
  };
}
