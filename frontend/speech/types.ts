// Records the speech engines hand to the live pipeline, and what they call back.
import type { Trigger } from "../text/triggers";

export interface InterimRecord {
  id: string;
  text: string;
}

export interface FinalRecord {
  id: string;
  text: string;
  trigger: Trigger | null;
  isFinal: true;
}

export interface SttCallbacks {
  onResult(record: FinalRecord): void;
  onInterim(record: InterimRecord): void;
  /** A message for the user; reporting never stops the engine by itself. */
  onError(text: string): void;
  /** True while the active board is a minutes board. */
  isTranscriptMode(): boolean;
}

/** One transcribed segment of the native command. */
export interface WhisperSegment {
  t0Ms: number;
  t1Ms: number;
  text: string;
}

/** A shared cell the level meter reads on every animation frame. */
export interface LevelCell {
  current: number;
}
