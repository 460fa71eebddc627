// The quip settings of the context tab; each change is stored at once.
import { useState } from "react";
import type { HonneLanguage } from "../../ai/honne";
import { SettingsSection } from "../../ui/SettingsSection";
import type { GayaVariety, HonneStyle, InnerVariety } from "./honneRules";
import {
  getHonneEnabled,
  getHonneGayaVariety,
  getHonneInnerVariety,
  getHonneLanguage,
  getHonneSolo,
  getHonneStyle,
  setHonneEnabled,
  setHonneGayaVariety,
  setHonneInnerVariety,
  setHonneLanguage,
  setHonneSolo,
  setHonneStyle,
} from "./honneSettings";
import { OptionChips, type ChipOption } from "./OptionChips";
import "./honneSettings.css";

const LANGUAGES: ChipOption<HonneLanguage>[] = [
  { value: "ja", label: "日本語" },
  { value: "en", label: "English" },
];
const STYLES: ChipOption<HonneStyle>[] = [
  { value: "mixed", label: "両方" },
  { value: "gaya", label: "聞き手ガヤ" },
  { value: "inner", label: "喋り手本心" },
];
const GAYA_VARIETIES: ChipOption<GayaVariety>[] = [
  { value: "mix", label: "ミックス" },
  { value: "snark", label: "毒舌" },
  { value: "contradiction", label: "矛盾" },
];
const INNER_VARIETIES: ChipOption<InnerVariety>[] = [
  { value: "mix", label: "ミックス" },
  { value: "opposite", label: "真逆" },
  { value: "excess", label: "過剰" },
];

/** Shows the change at once and stores it in the background (settings writes do not fail loudly). */
function useStoredChoice<T>(read: () => T, write: (value: T) => Promise<void>): [T, (value: T) => void] {
  const [value, setValue] = useState(read);
  return [
    value,
    (next: T) => {
      setValue(next);
      void write(next);
    },
  ];
}

export function HonneSettingsSection() {
  const [enabled, setEnabled] = useStoredChoice(getHonneEnabled, setHonneEnabled);
  const [language, setLanguage] = useStoredChoice(getHonneLanguage, setHonneLanguage);
  const [style, setStyle] = useStoredChoice(getHonneStyle, setHonneStyle);
  const [gaya, setGaya] = useStoredChoice(getHonneGayaVariety, setHonneGayaVariety);
  const [inner, setInner] = useStoredChoice(getHonneInnerVariety, setHonneInnerVariety);
  const [solo, setSolo] = useStoredChoice(getHonneSolo, setHonneSolo);
  const off = !enabled;

  return (
    <SettingsSection title="本音モード（ジョーク）">
      <label className="tvo-honne-check">
        <input type="checkbox" checked={enabled} onChange={(e) => setEnabled(e.target.checked)} />
        発話の「本音」を吹き出しで表示する
      </label>
      <div className={"tvo-honne-options" + (off ? " tvo-honne-options-off" : "")}>
        <OptionChips label="言語" options={LANGUAGES} value={language} onChange={setLanguage} disabled={off} />
        <OptionChips label="系統" options={STYLES} value={style} onChange={setStyle} disabled={off} />
        {style !== "inner" && <OptionChips label="ガヤの種類" options={GAYA_VARIETIES} value={gaya} onChange={setGaya} disabled={off} />}
        {style !== "gaya" && <OptionChips label="本心の種類" options={INNER_VARIETIES} value={inner} onChange={setInner} disabled={off} />}
      </div>
      <div className="tvo-set-section-hint">
        聞き手ガヤ（毒舌・矛盾ツッコミ）と、喋り手本心（真逆・過剰）の 2 系統から生成します。吹き出しの見た目は共通です。
      </div>
      <label className={"tvo-honne-check" + (off ? " tvo-honne-check-off" : "")}>
        <input type="checkbox" checked={solo} disabled={off} onChange={(e) => setSolo(e.target.checked)} />
        ソロモード（本音だけ表示・ノードを隠す）
      </label>
      <div className="tvo-set-section-hint">録音中のグラフを隠し、本音の吹き出しだけを画面いっぱいに浮かべます。</div>
    </SettingsSection>
  );
}

export default HonneSettingsSection;
