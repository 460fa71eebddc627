// When the page's whisper capture hears speech: a run of loud frames confirms it, and it has
// ended once no confirmed run was heard for the silence time. Pure: frames and times in, the
// next state out. The thresholds come from the tuning values (settings/speechCutTable.json).

export interface CutRules {
  /** A frame at or above this root-mean-square level is loud. */
  threshold: number;
  /** Loud frames in a row that confirm speech. */
  confirmFrames: number;
  /** Time since the last confirmed loud frame that ends the speech. */
  silenceMs: number;
}

export interface CutState {
  /** A confirmed run was heard since the last reset. */
  speechActive: boolean;
  /** Loud frames in a row up to the latest frame. */
  loudRun: number;
  /** Arrival time of the latest frame of a confirmed run (0 before any). */
  lastVoiceAt: number;
}

export const quietCut: CutState = { speechActive: false, loudRun: 0, lastVoiceAt: 0 };

/** The state after a frame of `level` that arrived at `at`. */
export function cutFrame(s: CutState, level: number, at: number, rules: CutRules): CutState {
  if (level < rules.threshold) return s.loudRun === 0 ? s : { ...s, loudRun: 0 };
  const loudRun = s.loudRun + 1;
  if (loudRun < rules.confirmFrames) return { ...s, loudRun };
  return { speechActive: true, loudRun, lastVoiceAt: at };
}

/** Whether the latest frame belongs to a confirmed run. */
export const inConfirmedRun = (s: CutState, rules: CutRules) => s.loudRun >= rules.confirmFrames;

/** Whether confirmed speech has been quiet long enough at `now` to end. */
export const speechEnded = (s: CutState, now: number, rules: CutRules) => s.speechActive && now - s.lastVoiceAt >= rules.silenceMs;
