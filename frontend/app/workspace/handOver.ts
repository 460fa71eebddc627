// Each change of the shown board reaches the shell within a few tens of milliseconds as the text
// its file would get, so that an end the page does not live through (the display gone, its own
// process dead) still finds the edit: the shell writes it then. The page's own writes settle
// what it handed over. The texts are built in slices from the records' texts of earlier writes,
// and a big board is handed over less often, so that this costs the page a small share of its time.
import type { BoardMeta, BoardSnapshot } from "../../model/types";
import { offerPendingWrite, settlePendingWrite, type PendingWrite } from "../../platform/pendingWrites";
import type { Clock, Timer } from "../../session/recording/clock";

export const HAND_OVER_DELAY_MS = 30;
/** The gap after a hand-over is this many times what it took: at most a tenth of the page's time. */
const GAP_PER_COST = 9;

export interface HandOverSteps {
  /** The shown board and the state its file would get now; null: nothing is written now. */
  current(): { board: BoardMeta; snapshot: BoardSnapshot } | null;
  build(board: BoardMeta, snapshot: BoardSnapshot): Promise<string>;
  /** The board's file as this run last saw it; null: none (nothing is handed over). */
  fileOf(id: string): { path: string; stamp: string | null; keepsOthersText: boolean } | null;
  offer?: (write: PendingWrite) => Promise<unknown>;
  settle?: (board: string, seq: number) => Promise<unknown>;
}

export interface HandOver {
  /** A watched value changed. */
  changed(): void;
  /** The change count that a state taken now holds. */
  readonly seq: number;
  /** The page writes `text` (made at change count `at`) now: the shell gets it first unless it
   *  has it, so what it holds is never older than the file. Gives `text` back. */
  writing(board: string, at: number, text: string): string;
  /** The page's write made at change count `at` landed. */
  written(board: string, at: number): void;
}

export function createHandOver(clock: Clock, steps: HandOverSteps): HandOver {
  const offer = steps.offer ?? offerPendingWrite;
  const settle = steps.settle ?? settlePendingWrite;
  /** Changes so far: a text made after more of them is newer. */
  let seq = 0;
  /** The newest change count handed over, by board. */
  const sent = new Map<string, number>();
  let timer: Timer | null = null;
  let building = false;
  let gap = HAND_OVER_DELAY_MS;

  function send(board: string, at: number, text: string) {
    const file = steps.fileOf(board);
    if (!file || (sent.get(board) ?? -1) >= at) return;
    sent.set(board, at);
    offer({ board, seq: at, path: file.path, text, stamp: file.stamp, keepsOthersText: file.keepsOthersText }).catch(() => {});
  }

  function later() {
    if (timer || building) return;
    timer = clock.setTimeout(() => void handOver(), gap);
  }

  async function handOver() {
    timer = null;
    const now = steps.current();
    const at = seq;
    if (!now || (sent.get(now.board.id) ?? -1) >= at) return;
    building = true;
    const started = clock.now();
    try {
      send(now.board.id, at, await steps.build(now.board, now.snapshot));
    } catch {
      // The page's own write still follows.
    } finally {
      building = false;
      gap = Math.max(HAND_OVER_DELAY_MS, (clock.now() - started) * GAP_PER_COST);
      if (seq > at) later();
    }
  }

  return {
    /** A watched value changed. */
    changed() {
      seq += 1;
      later();
    },
    /** The change count that a state taken now holds. */
    get seq() {
      return seq;
    },
    /** The page writes `text` (made at change count `at`) now: the shell gets it first unless it
     *  has it, so what it holds is never older than the file. Gives `text` back. */
    writing(board: string, at: number, text: string): string {
      send(board, at, text);
      return text;
    },
    /** The page's write made at change count `at` landed. */
    written(board: string, at: number) {
      settle(board, at).catch(() => {});
    },
  };
}
