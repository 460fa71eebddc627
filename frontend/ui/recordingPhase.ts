import type { RecordingPhase } from "../session/recording/types";

export type { RecordingPhase };

/** The toolbar's phase: the given one, else from the error and recording flags. */
export function toolbarPhase(phase: RecordingPhase | undefined, error: boolean, recording: boolean): RecordingPhase {
  if (phase) return phase;
  if (error) return "error";
  return recording ? "listening" : "idle";
}
