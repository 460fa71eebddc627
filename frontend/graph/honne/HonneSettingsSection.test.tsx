import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { installFakeSettings } from "../../ai/testing/fakeSettings";
import { until } from "../../ai/testing/waitFor";
import { readSetting } from "../../settings/settingsStore";
import { HonneSettingsSection } from "./HonneSettingsSection";

const group = (name: string) => screen.queryByRole("radiogroup", { name });
const chip = (name: string) => screen.getByRole("radio", { name });
const check = (name: string) => screen.getByRole("checkbox", { name }) as HTMLInputElement;
const ENABLE = "発話の「本音」を吹き出しで表示する";
const SOLO = "ソロモード（本音だけ表示・ノードを隠す）";

describe("HonneSettingsSection", () => {
  afterEach(cleanup);

  it("with quips off shows the defaults with every choice but the switch disabled", async () => {
    await installFakeSettings();
    render(<HonneSettingsSection />);
    expect(screen.getByText("本音モード（ジョーク）")).toBeTruthy();
    expect(check(ENABLE).checked).toBe(false);
    expect(check(SOLO).disabled).toBe(true);
    for (const name of ["言語", "系統", "ガヤの種類", "本心の種類"]) expect(group(name)).not.toBeNull();
    for (const c of screen.getAllByRole("radio")) expect((c as HTMLButtonElement).disabled).toBe(true);
    expect(["日本語", "両方"].map((n) => chip(n).getAttribute("aria-checked"))).toEqual(["true", "true"]);
    expect(screen.getAllByRole("radio", { name: "ミックス" }).every((c) => c.getAttribute("aria-checked") === "true")).toBe(true);
    expect(screen.getByText("聞き手ガヤ（毒舌・矛盾ツッコミ）と、喋り手本心（真逆・過剰）の 2 系統から生成します。吹き出しの見た目は共通です。")).toBeTruthy();
    expect(screen.getByText("録音中のグラフを隠し、本音の吹き出しだけを画面いっぱいに浮かべます。")).toBeTruthy();
  });

  it("stores every change at once and shows the variety rows the style uses", async () => {
    const settings = await installFakeSettings();
    render(<HonneSettingsSection />);
    fireEvent.click(check(ENABLE));
    expect(readSetting("tessivo_honne_enabled")).toBe(true);
    expect(check(SOLO).disabled).toBe(false);

    fireEvent.click(chip("聞き手ガヤ"));
    expect(readSetting("tessivo_honne_style")).toBe("gaya");
    expect(group("ガヤの種類")).not.toBeNull();
    expect(group("本心の種類")).toBeNull();
    fireEvent.click(chip("矛盾"));
    expect(chip("矛盾").getAttribute("aria-checked")).toBe("true");
    expect(chip("矛盾").className).toContain("tvo-chip-on");

    fireEvent.click(chip("喋り手本心"));
    expect(group("ガヤの種類")).toBeNull();
    fireEvent.click(chip("過剰"));
    fireEvent.click(chip("English"));
    fireEvent.click(check(SOLO));
    await until(() => settings.file.get("tessivo_honne_solo") === true);
    expect(Object.fromEntries([...settings.file].filter(([k]) => k.startsWith("tessivo_honne")))).toEqual({
      tessivo_honne_enabled: true,
      tessivo_honne_style: "inner",
      tessivo_honne_gaya_variety: "contradiction",
      tessivo_honne_inner_variety: "excess",
      tessivo_honne_language: "en",
      tessivo_honne_solo: true,
    });
  });

  it("shows stored values, an older style read as the onlooker's", async () => {
    await installFakeSettings({ tessivo_honne_enabled: true, tessivo_honne_style: "snark", tessivo_honne_gaya_variety: "snark", tessivo_honne_solo: true });
    render(<HonneSettingsSection />);
    expect(chip("聞き手ガヤ").getAttribute("aria-checked")).toBe("true");
    expect(chip("毒舌").getAttribute("aria-checked")).toBe("true");
    expect(group("本心の種類")).toBeNull();
    expect(check(SOLO).checked).toBe(true);
    expect(chip("English").hasAttribute("disabled")).toBe(false);
  });
});
