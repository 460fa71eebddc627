// The quips as they arrive, for the overlay (or anything else that wants them).
import type { HonneKind } from "../../ai/honne";

export interface HonneQuip {
  /** "honne-" + utterance id + "-" + ms. */
  id: string;
  text: string;
  kind: HonneKind;
  createdAt: number;
}

type QuipListener = (quip: HonneQuip) => void;
const quipListeners = new Set<QuipListener>();

export function subscribeHonneQuips(listener: QuipListener): () => void {
  quipListeners.add(listener);
  return () => {
    quipListeners.delete(listener);
  };
}

export function publishHonneQuip(quip: HonneQuip): void {
  for (const listener of [...quipListeners]) {
    try {
      listener(quip);
    } catch (e) {
      console.error("quip listener failed", e);
    }
  }
}
