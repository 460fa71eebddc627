import { describe, expect, it } from "vitest";
import { TUNE_DEFAULTS } from "../settings/tuneParams";
import { SAMPLE_RATE } from "./captureBuffer";
import { cutFrame, quietCut, speechEnded, type CutRules } from "./loudnessCutter";
import table from "./speechCutCases.json";

const FRAME_MS = (4096 / SAMPLE_RATE) * 1000;

interface Case {
  name: string;
  frames: string;
  tuning?: Partial<Record<"WHISPER_CONFIRM_FRAMES" | "WHISPER_SILENCE_MS" | "WHISPER_RMS_THRESHOLD", number>>;
  starts: number[];
  ends: number[];
}

/** The frames cut as the whisper capture cuts them, its silence check run as each frame arrives. */
function cutsOf(frames: string, rules: CutRules) {
  const starts: number[] = [];
  const ends: number[] = [];
  let s = quietCut;
  [...frames].forEach((f, i) => {
    const at = (i + 1) * FRAME_MS;
    const before = s.speechActive;
    s = cutFrame(s, f === "L" ? table.loudLevel : 0, at, rules);
    if (!before && s.speechActive) starts.push(i);
    if (speechEnded(s, at, rules)) {
      ends.push(i);
      s = quietCut;
    }
  });
  return { starts, ends };
}

describe("the whisper capture's loudness cut, on the frame table the native recognizer is held to", () => {
  it.each((table.cases as Case[]).map((c) => [c.name, c] as const))("%s", (_name, c) => {
    const t = { ...TUNE_DEFAULTS, ...c.tuning };
    const rules = { threshold: t.WHISPER_RMS_THRESHOLD, confirmFrames: t.WHISPER_CONFIRM_FRAMES, silenceMs: t.WHISPER_SILENCE_MS };
    expect(cutsOf(c.frames, rules)).toEqual({ starts: c.starts, ends: c.ends });
  });
});
