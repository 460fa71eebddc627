// The shell keeps each board's newest file text the page handed it, and writes it when the
// program ends without the page (the display gone, the web process dead). The page's own write
// of a text settles it.
import { invoke } from "./ipc";

export interface PendingWrite {
  board: string;
  /** The page's change count when the text was made: a higher one is newer. */
  seq: number;
  path: string;
  text: string;
  /** The file's stamp as the page last saw it; null: no file. */
  stamp: string | null;
  keepsOthersText: boolean;
}

export const offerPendingWrite = (write: PendingWrite) => invoke<null>("plugin:pending_writes|offer", { ...write });
export const settlePendingWrite = (board: string, seq: number) => invoke<null>("plugin:pending_writes|settle", { board, seq });
