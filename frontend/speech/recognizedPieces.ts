// The pieces recognition hands out while one utterance lasts: stuttered endings trimmed, finals
// glued into one final text after a short pause, the last interim kept for a stop.
import { ruleTrigger } from "../text/triggers";
import { getTuneParams } from "../settings/tuneParams";
import { dropStutterTail } from "./stutter";
import type { SttCallbacks } from "./types";
import type { UtteranceCell } from "./utteranceIds";
import type { RecognitionResultEventLike } from "./webSpeech";

const SENTENCE_END = /[。！？!?]$/;
const PIECE_SEPARATOR = "\u3000";

export interface RecognizedPieces {
  onResults(event: RecognitionResultEventLike): void;
  /** Hands out the gathered finals as one final text. */
  flush(): void;
  /** Keeps the last interim piece as a final one (two characters or more). */
  takeInterimPiece(): void;
  /** A recognizer ended: its last interim piece, when long enough, goes out with the finals. */
  endRun(): void;
  /** Forgets the last interim piece (a final for it came). */
  dropInterimPiece(): void;
  /** Forgets everything gathered, handing nothing out. */
  clear(): void;
}

export function createRecognizedPieces(callbacks: () => SttCallbacks, utterance: UtteranceCell): RecognizedPieces {
  let pieces: string[] = [];
  let flushTimer: ReturnType<typeof setTimeout> | null = null;
  let lastInterimPiece = "";
  let interimOwnerId: string | null = null;

  const cancelFlush = () => {
    if (flushTimer !== null) clearTimeout(flushTimer);
    flushTimer = null;
  };
  const forgetInterim = () => {
    lastInterimPiece = "";
    interimOwnerId = null;
  };

  const flush = () => {
    cancelFlush();
    const taken = pieces;
    pieces = [];
    if (taken.length === 0) return;
    const text = taken.join(PIECE_SEPARATOR);
    callbacks().onResult({ id: utterance.current(), text, trigger: ruleTrigger(text), isFinal: true });
    utterance.clear();
  };

  const onFinal = (piece: string, id: string) => {
    if (interimOwnerId === id) forgetInterim();
    pieces.push(piece);
    const { FLUSH_MAX_CHARS, FLUSH_DELAY } = getTuneParams();
    if (callbacks().isTranscriptMode() || SENTENCE_END.test(piece) || pieces.join("").length >= FLUSH_MAX_CHARS) {
      flush();
    } else {
      cancelFlush();
      flushTimer = setTimeout(flush, FLUSH_DELAY);
    }
  };

  return {
    onResults(event) {
      for (let i = Math.max(0, event.resultIndex); i < event.results.length; i++) {
        const result = event.results[i];
        const raw = result?.[0]?.transcript;
        let piece = typeof raw === "string" ? raw.trim() : "";
        if (!piece) continue;
        piece = dropStutterTail(piece);
        const id = utterance.current();
        if (result.isFinal) onFinal(piece, id);
        else {
          lastInterimPiece = piece;
          interimOwnerId = id;
          callbacks().onInterim({ id, text: piece });
        }
      }
    },
    flush,
    takeInterimPiece() {
      if (lastInterimPiece.length >= 2) pieces.push(lastInterimPiece);
      forgetInterim();
    },
    endRun() {
      if (lastInterimPiece.length >= 2) {
        pieces.push(lastInterimPiece);
        flush();
      }
      forgetInterim();
    },
    dropInterimPiece: forgetInterim,
    clear() {
      cancelFlush();
      pieces = [];
      forgetInterim();
    },
  };
}
