import { describe, expect, it } from "vitest";
import { TUNE_DEFAULTS, TUNE_PARAM_DEFS } from "../../settings/tuneParams";
import { clampTune, decimalsForStep, fillPercent, formatTuneValue, groupBySection, parseTuneInput, stepDecimals } from "./tuneFormat";

describe("decimals of a step", () => {
  it.each([
    // whole steps write the value as it is
    [100, 3000, null, "3000"],
    [1, 6, null, "6"],
    // below 1: two decimals, more when the step has more
    [0.5, 1.5, 2, "1.50"],
    [0.05, 0.25, 2, "0.25"],
    [0.025, 0.125, 3, "0.125"],
    // below 0.01: three decimals, more when the step has more
    [0.005, 0.01, 3, "0.010"],
    [0.001, 0.002, 3, "0.002"],
    [0.0005, 0.0015, 4, "0.0015"],
    [0.00005, 0.00012, 5, "0.00012"],
    [1e-7, 3e-7, 7, "0.0000003"],
    // a fractional step above 1 keeps its own decimals
    [2.5, 7.5, 1, "7.5"],
  ])("step %s shows %s as %s decimals", (step, value, decimals, text) => {
    expect(decimalsForStep(step)).toBe(decimals);
    expect(formatTuneValue(value, step)).toBe(text);
  });

  it("counts decimals also in exponent form", () => {
    expect([5e-5, 1.5e-7, 0.1, 2, 1e21].map(stepDecimals)).toEqual([5, 8, 1, 0, 0]);
  });

  it("shows the whisper threshold default instead of 0.000", () => {
    const def = TUNE_PARAM_DEFS.find((d) => d.key === "WHISPER_RMS_THRESHOLD")!;
    expect(formatTuneValue(TUNE_DEFAULTS.WHISPER_RMS_THRESHOLD, def.step)).toBe("0.00012");
    expect(formatTuneValue(def.min, def.step)).toBe("0.00005");
    expect(formatTuneValue(def.max, def.step)).toBe("0.01000");
  });
});

describe("reading and clamping input", () => {
  it.each([
    ["44", 44],
    [" 0.5 ", 0.5],
    ["９９", 99],
    ["-3", -3],
    ["", null],
    ["  ", null],
    ["a", null],
    ["12px", null],
    ["Infinity", null],
  ])("%j reads as %s", (text, want) => expect(parseTuneInput(text)).toBe(want));

  it("clamps to the range and keeps the slider fill within the track", () => {
    const range = { min: 8, max: 120 };
    expect([99999, -5, 60].map((v) => clampTune(v, range))).toEqual([120, 8, 60]);
    expect([8, 64, 120, 500, -100].map((v) => fillPercent(v, range))).toEqual([0, 50, 100, 100, 0]);
    expect(fillPercent(3, { min: 3, max: 3 })).toBe(0);
  });
});

it("groups the definitions by section in order of first appearance", () => {
  const sections = groupBySection(TUNE_PARAM_DEFS);
  expect(sections.map((s) => s.title)).toEqual(["タイミング", "STT / Web Speech", "STT / Whisper", "レイアウト"]);
  expect(sections.flatMap((s) => s.defs.map((d) => d.key))).toEqual(TUNE_PARAM_DEFS.map((d) => d.key));
});
