import { describe, expect, it, vi } from "vitest";
import { installFakeSettings } from "../../ai/testing/fakeSettings";
import { readSetting } from "../../settings/settingsStore";
import {
  getHonneEnabled,
  getHonneGayaVariety,
  getHonneInnerVariety,
  getHonneLanguage,
  getHonneSolo,
  getHonneStyle,
  pickHonneKind,
  setHonneSolo,
  setHonneStyle,
  subscribeHonneSolo,
} from "./honneSettings";

describe("quip settings in the settings store", () => {
  it("reads a file of an older version with its fallbacks", async () => {
    await installFakeSettings({
      tessivo_honne_enabled: "yes",
      tessivo_honne_style: "contradiction",
      tessivo_honne_gaya_variety: "opposite",
      tessivo_honne_inner_variety: "excess",
      tessivo_honne_solo: true,
      tessivo_honne_language: "de",
    });
    expect([getHonneEnabled(), getHonneStyle(), getHonneGayaVariety(), getHonneInnerVariety(), getHonneSolo(), getHonneLanguage()]).toEqual([
      false,
      "gaya",
      "mix",
      "excess",
      true,
      "ja",
    ]);
  });

  it("stores a change in the file and tells solo listeners at once", async () => {
    const settings = await installFakeSettings();
    const heard = vi.fn();
    const off = subscribeHonneSolo(heard);
    const saved = setHonneSolo(true);
    expect(heard).toHaveBeenCalledWith(true);
    expect(getHonneSolo()).toBe(true);
    await saved;
    expect(settings.file.get("tessivo_honne_solo")).toBe(true);
    off();
    await setHonneSolo(false);
    expect(heard).toHaveBeenCalledTimes(1);
    await setHonneStyle("inner");
    expect(readSetting("tessivo_honne_style")).toBe("inner");
  });

  it("picks a snark when a contradiction needs more history than there is", async () => {
    await installFakeSettings({ tessivo_honne_gaya_variety: "contradiction", tessivo_honne_inner_variety: "opposite" });
    expect(pickHonneKind("gaya", false)).toBe("gaya-snark");
    expect(pickHonneKind("gaya", true)).toBe("gaya-contradiction");
    expect(pickHonneKind("inner", true)).toBe("inner-opposite");
  });
});
