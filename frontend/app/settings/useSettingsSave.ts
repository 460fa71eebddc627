// The dialog's one ordered save, with the short "saved" flag or the failure it shows.
import { useEffect, useRef, useState } from "react";
import { saveAiConfig, saveUserContext, setAiEnabled } from "../../ai/aiConfig";
import { recheckEngine } from "../../ai/engineState";
import { useBoardStore } from "../../session/boardStore";
import { saveSttConfig } from "../../speech/sttConfig";
import { engineAddressProblem } from "./aiTabState";
import { saveSettings, type SettingsEdit } from "./settingsSave";

export const SAVED_FLAG_MS = 1600;
export const KEY_SAVE_FAILED = "⚠ APIキーを保存できませんでした。キーリングを確認してください";
export const SAVE_FAILED = "⚠ 保存に失敗しました";

export interface SettingsSave {
  saved: boolean;
  failure: string | null;
  save: () => Promise<void>;
}

export function useSettingsSave(edit: SettingsEdit): SettingsSave {
  const [saved, setSaved] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const savedTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (savedTimer.current) clearTimeout(savedTimer.current);
    },
    [],
  );

  const save = async () => {
    // An address the page cannot reach is not stored: every later model call would fail.
    const refused = engineAddressProblem(edit.ai);
    if (refused) {
      setSaved(false);
      setFailure(`⚠ ${refused}`);
      return;
    }
    const outcome = await saveSettings(edit, {
      setAiEnabled,
      saveAiConfig,
      saveUserContext,
      saveSttConfig,
      setSpeakers: (list) => {
        const b = useBoardStore.getState();
        if (b.activeBoardId) b.setSpeakers(b.activeBoardId, list);
      },
    });
    if (savedTimer.current) clearTimeout(savedTimer.current);
    if (outcome !== "saved") {
      setSaved(false);
      setFailure(outcome === "key-failed" ? KEY_SAVE_FAILED : SAVE_FAILED);
      return;
    }
    setFailure(null);
    setSaved(true);
    // Another provider or model: the engine notice follows what is stored now.
    void recheckEngine();
    savedTimer.current = setTimeout(() => setSaved(false), SAVED_FLAG_MS);
  };
  return { saved, failure, save };
}
