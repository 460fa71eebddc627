// The utterance being captured: its id is made on demand and kept until its final is out.
import { nextUtteranceId } from "../model/ids";

export interface UtteranceCell {
  /** The current id, made now ("u-" + the page-wide counter) when there is none. */
  current(): string;
  has(): boolean;
  clear(): void;
}

export function createUtteranceCell(): UtteranceCell {
  let id = "";
  return {
    current() {
      if (!id) id = nextUtteranceId();
      return id;
    },
    has: () => id !== "",
    clear() {
      id = "";
    },
  };
}
