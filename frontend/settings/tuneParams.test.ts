import { beforeEach, describe, expect, it, vi } from "vitest";
import {
  getTuneParams,
  hasTuneOverrides,
  resetAllTuneParams,
  resetTuneCacheForTesting,
  resetTuneParam,
  setTuneParam,
  subscribeTuneParams,
  TUNE_DEFAULTS,
  TUNE_PARAM_DEFS,
} from "./tuneParams";

beforeEach(() => resetTuneCacheForTesting());

describe("tuning parameters", () => {
  it("defines the fourteen parameters in order, defaults inside their ranges", () => {
    expect(TUNE_PARAM_DEFS.map((d) => d.key)).toEqual(Object.keys(TUNE_DEFAULTS));
    expect(TUNE_PARAM_DEFS).toHaveLength(14);
    for (const d of TUNE_PARAM_DEFS) {
      expect(TUNE_DEFAULTS[d.key]).toBeGreaterThanOrEqual(d.min);
      expect(TUNE_DEFAULTS[d.key]).toBeLessThanOrEqual(d.max);
    }
  });

  it("drops values of earlier versions when reading the stored object", () => {
    localStorage.setItem("tessivo_tune_params", JSON.stringify({ WHISPER_RMS_THRESHOLD: 0.002, WHISPER_CONFIRM_FRAMES: 5, V_GAP: 60 }));
    expect(getTuneParams()).toEqual({ ...TUNE_DEFAULTS, V_GAP: 60 });
  });

  it.each(["{not json", "[1,2]", "null"])("reads the defaults from a stored %j", (text) => {
    localStorage.setItem("tessivo_tune_params", text);
    expect(getTuneParams()).toEqual(TUNE_DEFAULTS);
  });

  it("stores the whole object on a change and tells the listeners in order", () => {
    const order: string[] = [];
    const stopA = subscribeTuneParams((p) => order.push(`a${p.H_GAP}`));
    subscribeTuneParams((p) => order.push(`b${p.H_GAP}`));
    setTuneParam("H_GAP", 40);
    stopA();
    setTuneParam("H_GAP", 42);
    expect(order).toEqual(["a40", "b40", "b42"]);
    expect(JSON.parse(localStorage.getItem("tessivo_tune_params")!)).toEqual({ ...TUNE_DEFAULTS, H_GAP: 42 });
  });

  it("keeps overrides after resetting one value; only a full reset removes them", () => {
    const listener = vi.fn();
    setTuneParam("V_GAP", 50);
    resetTuneParam("V_GAP");
    expect(hasTuneOverrides()).toBe(true);
    expect(getTuneParams().V_GAP).toBe(44);
    subscribeTuneParams(listener);
    resetAllTuneParams();
    expect(hasTuneOverrides()).toBe(false);
    expect(listener).toHaveBeenCalledWith(TUNE_DEFAULTS);
  });

  it("keeps a changed value in memory when storage refuses it", () => {
    const spy = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("QuotaExceededError");
    });
    setTuneParam("SIBLING_GAP", 20);
    expect(getTuneParams().SIBLING_GAP).toBe(20);
    spy.mockRestore();
  });
});
