// The six quip settings, read through the settings store with their fallbacks,
// and the listeners of the solo flag.
import type { HonneKind, HonneLanguage } from "../../ai/honne";
import { readSetting, writeSetting } from "../../settings/settingsStore";
import {
  chooseHonneKind,
  readFlag,
  readGayaVariety,
  readHonneLanguage,
  readHonneStyle,
  readInnerVariety,
  type GayaVariety,
  type HonneStyle,
  type InnerVariety,
} from "./honneRules";

export const HONNE_ENABLED_KEY = "tessivo_honne_enabled";
export const HONNE_STYLE_KEY = "tessivo_honne_style";
export const HONNE_GAYA_VARIETY_KEY = "tessivo_honne_gaya_variety";
export const HONNE_INNER_VARIETY_KEY = "tessivo_honne_inner_variety";
export const HONNE_SOLO_KEY = "tessivo_honne_solo";
export const HONNE_LANGUAGE_KEY = "tessivo_honne_language";

export const getHonneEnabled = (): boolean => readFlag(readSetting(HONNE_ENABLED_KEY));
export const getHonneStyle = (): HonneStyle => readHonneStyle(readSetting(HONNE_STYLE_KEY));
export const getHonneGayaVariety = (): GayaVariety => readGayaVariety(readSetting(HONNE_GAYA_VARIETY_KEY));
export const getHonneInnerVariety = (): InnerVariety => readInnerVariety(readSetting(HONNE_INNER_VARIETY_KEY));
export const getHonneSolo = (): boolean => readFlag(readSetting(HONNE_SOLO_KEY));
export const getHonneLanguage = (): HonneLanguage => readHonneLanguage(readSetting(HONNE_LANGUAGE_KEY));

export const setHonneEnabled = (on: boolean): Promise<void> => writeSetting(HONNE_ENABLED_KEY, on);
export const setHonneStyle = (style: HonneStyle): Promise<void> => writeSetting(HONNE_STYLE_KEY, style);
export const setHonneGayaVariety = (v: GayaVariety): Promise<void> => writeSetting(HONNE_GAYA_VARIETY_KEY, v);
export const setHonneInnerVariety = (v: InnerVariety): Promise<void> => writeSetting(HONNE_INNER_VARIETY_KEY, v);
export const setHonneLanguage = (language: HonneLanguage): Promise<void> => writeSetting(HONNE_LANGUAGE_KEY, language);

type SoloListener = (solo: boolean) => void;
const soloListeners = new Set<SoloListener>();

/** Listeners hear the new value as soon as it is in memory, before the file is saved. */
export function setHonneSolo(solo: boolean): Promise<void> {
  const saved = writeSetting(HONNE_SOLO_KEY, solo);
  for (const listener of [...soloListeners]) listener(solo);
  return saved;
}

export function subscribeHonneSolo(listener: SoloListener): () => void {
  soloListeners.add(listener);
  return () => {
    soloListeners.delete(listener);
  };
}

/** The kind for the next quip, from the stored varieties. */
export function pickHonneKind(style: HonneStyle, hasTwoEarlier: boolean): HonneKind {
  return chooseHonneKind({ style, gaya: getHonneGayaVariety(), inner: getHonneInnerVariety(), hasTwoEarlier });
}
