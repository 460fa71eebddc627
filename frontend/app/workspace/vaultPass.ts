// Following the vault outside the program: on focus, a scan taken into the board list. A vault
// folder that is gone changes nothing (its boards are out of reach, not deleted); an open board
// whose file was deleted stays open (./goneFiles); a file renamed outside is followed.
import { useBoardStore } from "../../session/boardStore";
import type { Clock } from "../../session/recording/clock";
import type { BoardSnapshot } from "../../model/types";
import type { GoneFiles } from "./goneFiles";
import { mergeScan } from "./scanMerge";
import * as vault from "./vaultPort";

export const VAULT_PASS_GAP_MS = 500;

export interface VaultPassDeps {
  vaultPath(): string | null;
  /** Boards of this run whose file the scan may have missed (first written, or written while it ran). */
  ours(id: string): boolean;
  /** Names not in their files yet. */
  pendingNames(): ReadonlyMap<string, string>;
  gone: GoneFiles;
  /** A pass begins: writes from now on may be missing from its scan. */
  begin(): void;
  noteScan(scanned: readonly vault.ScannedBoard[]): void;
  /** The vault folder was found gone (true) or there (false). */
  setAway(away: boolean): void;
  /** The active board left the list: `id` is shown instead ("" for none). */
  showInstead(id: string, snapshot: BoardSnapshot | null): Promise<void>;
  /** Boards a save found gone and that the scan lists under another name: written again there. */
  followed(ids: readonly string[]): void;
}

export interface VaultPass {
  run(now?: number): Promise<void>;
  /** A save or check found the board's file gone: a scan tells a rename from a delete. */
  fileGone(id: string): Promise<void>;
}

const boards = () => useBoardStore.getState();

/** The active board and the open tabs whose state is in memory: what an outside delete must not take away. */
function openWithState(): string[] {
  const s = boards();
  const ids = [s.activeBoardId, ...s.openTabIds.filter((t) => t !== s.activeBoardId && s.snapshots[t])];
  return ids.filter((id) => id && s.boards.some((b) => b.id === id));
}

export function createVaultPass(deps: VaultPassDeps, clock: Clock): VaultPass {
  let running = false;
  let lastAt = -Infinity;
  let again = false;
  const foundGone = new Set<string>();

  /** Open boards the scan does not list are kept, with the notice; listed ones are theirs again. */
  function noteDeleted(listed: ReadonlySet<string>, pathsBefore: ReadonlyMap<string, string | null>) {
    for (const id of openWithState()) {
      if (listed.has(id)) deps.gone.unmark(id);
      else if (!deps.ours(id) && !deps.gone.has(id)) {
        const name = boards().boards.find((b) => b.id === id)?.name ?? id;
        deps.gone.mark(id, pathsBefore.get(id) ?? null, name);
      }
    }
  }

  async function once(folder: string) {
    deps.begin();
    const pathsBefore = new Map(openWithState().map((id) => [id, vault.boardPathOf(id)]));
    let scanned: vault.ScannedBoard[];
    try {
      scanned = await vault.scanVault(folder);
    } catch (e) {
      if (e instanceof vault.VaultAwayError) deps.setAway(true);
      return;
    }
    // The folder was switched meanwhile: this listing is of the old one.
    if (deps.vaultPath() !== folder) return;
    deps.setAway(false);
    const listed = new Set(scanned.map((x) => x.id));
    noteDeleted(listed, pathsBefore);
    const followed = [...foundGone].filter((id) => listed.has(id));
    foundGone.clear();
    const merged = mergeScan(boards(), scanned, (id) => deps.ours(id) || deps.gone.has(id), deps.pendingNames());
    if (merged) {
      const { allBoards, openTabIds, snapshots, activeBoardId } = merged;
      useBoardStore.setState({ boards: allBoards, openTabIds, snapshots, activeBoardId });
    }
    deps.noteScan(scanned);
    if (merged?.activeRemoved) await deps.showInstead(merged.activeBoardId, merged.snapshots[merged.activeBoardId] ?? null);
    if (followed.length > 0) deps.followed(followed);
  }

  async function run(now: number = clock.now(), forced = false): Promise<void> {
    const folder = deps.vaultPath();
    if (!folder) return;
    if (running) {
      again ||= forced;
      return;
    }
    if (!forced && now - lastAt < VAULT_PASS_GAP_MS) return;
    lastAt = now;
    running = true;
    try {
      await once(folder);
    } catch {
      // The next focus tries again.
    } finally {
      running = false;
    }
    if (again) {
      again = false;
      await run(clock.now(), true);
    }
  }

  return {
    run: (now) => run(now),
    fileGone(id) {
      foundGone.add(id);
      return run(clock.now(), true);
    },
  };
}
