// Tab "音声": engine, whisper model and its file, microphone, and the board's speakers. Both
// engines here recognise with the downloaded whisper model, so the model, its status and its
// download show in every mode.
import { useState } from "react";
import { MAX_SPEAKERS, addSpeaker, speakerColor } from "../../model/boards";
import type { Speaker } from "../../model/types";
import { WHISPER_MODELS, type SttConfig, type WhisperModel } from "../../speech/sttConfig";
import ModelDownloadView from "./ModelDownloadView";
import { SettingsSection } from "../../ui/SettingsSection";

export const WHISPER_MODEL_OPTIONS: readonly { id: WhisperModel; label: string; note: string }[] = [
  { id: "base", label: "Base", note: "軽量・高速" },
  { id: "small", label: "Small", note: "標準（推奨）" },
  { id: "medium", label: "Medium", note: "高精度" },
];

export interface MicDevice {
  deviceId: string;
  label: string;
}

/** The audio inputs the web view reports; empty when listing fails. */
export async function listMicrophones(): Promise<MicDevice[]> {
  try {
    const all = await navigator.mediaDevices.enumerateDevices();
    return all.filter((d) => d.kind === "audioinput").map((d) => ({ deviceId: d.deviceId, label: d.label }));
  } catch {
    return [];
  }
}

export const micLabel = (d: MicDevice) => d.label || `マイク (${d.deviceId.slice(0, 8)}...)`;

/** The engine choices; the built-in one is the shell's recognizer on the whisper model. */
const ENGINE_OPTIONS = [
  ["webspeech", "内蔵エンジン", "モデル要DL・話しながら認識"],
  ["whisper-local", "Whisper", "モデル要DL・オフライン"],
] as const;
const ENGINE_HINTS = {
  webspeech: "Tessivo 内蔵の音声認識を使います。端末内の Whisper モデルで話しながら認識するので、はじめに下のモデルのダウンロードが必要です。",
  "whisper-local": "Whisper はオフラインでも高精度ですが、初回にモデルのダウンロードが必要です。",
} as const;

export interface SpeechTabProps {
  dev: boolean;
  /** A message the tab was opened for (recording could not start). */
  notice?: string;
  stt: SttConfig;
  onStt: (c: SttConfig) => void;
  mics: readonly MicDevice[];
  speakers: readonly Speaker[];
  onSpeakers: (s: Speaker[]) => void;
}

export default function SpeechTab({ dev, notice, stt, onStt, mics, speakers, onSpeakers }: SpeechTabProps) {
  const device = stt.deviceId ?? "";
  const chosen = mics.find((m) => m.deviceId === device);
  // The message is about the missing model: it goes once the model is downloaded.
  const [installed, setInstalled] = useState(false);
  return (
    <>
      {notice && !installed && (
        <div className="tvo-set-error" role="alert" data-testid="speech-notice">
          {notice}
        </div>
      )}
      {dev && (
        <SettingsSection title="エンジン">
          <div className="tvo-set-cards" style={{ gridTemplateColumns: "1fr 1fr", gap: 8 }}>
            {ENGINE_OPTIONS.map(([id, label, sub]) => (
              <button key={id} type="button" className={`tvo-set-card${stt.engine === id ? " on" : ""}`} aria-pressed={stt.engine === id} onClick={() => onStt({ ...stt, engine: id })}>
                <b>{label}</b>
                <span>{sub}</span>
              </button>
            ))}
          </div>
          <div className="tvo-set-section-hint">{ENGINE_HINTS[stt.engine]}</div>
        </SettingsSection>
      )}
      <SettingsSection title="Whisper モデル">
        <div className="tvo-set-cards" style={{ gridTemplateColumns: "repeat(3, 1fr)", gap: 6 }}>
          {WHISPER_MODEL_OPTIONS.filter((o) => WHISPER_MODELS.includes(o.id)).map((o) => (
            <button key={o.id} type="button" className={`tvo-set-card${stt.model === o.id ? " on" : ""}`} aria-pressed={stt.model === o.id} onClick={() => onStt({ ...stt, model: o.id })}>
              <b>{o.label}</b>
              <span>{o.note}</span>
            </button>
          ))}
        </div>
        <div className="tvo-set-section-hint">変更は保存後、次回録音から反映されます</div>
      </SettingsSection>
      <SettingsSection title="ローカルモデルの状態">
        <ModelDownloadView model={stt.model} onInstalled={() => setInstalled(true)} />
      </SettingsSection>
      <SettingsSection title="マイクデバイス">
        <select
          className="tvo-set-input"
          aria-label="マイクデバイス"
          value={device}
          onChange={(e) => {
            const next: SttConfig = { engine: stt.engine, model: stt.model };
            if (e.target.value) next.deviceId = e.target.value;
            onStt(next);
          }}
        >
          <option value="">システムデフォルト</option>
          {mics.map((m) => (
            <option key={m.deviceId} value={m.deviceId}>
              {micLabel(m)}
            </option>
          ))}
        </select>
        {mics.length === 0 && <div className="tvo-set-section-hint">録音を一度開始するとデバイス一覧が表示されます</div>}
        {device && mics.length > 0 && <div className="tvo-set-ok">✓ {chosen ? chosen.label : device}</div>}
      </SettingsSection>
      {dev && (
        <SettingsSection title="話者">
          {speakers.map((s, i) => (
            <div key={s.id} className="tvo-set-row">
              <span style={{ width: 20, height: 20, borderRadius: "50%", background: speakerColor(speakers, s.id), flex: "none" }} />
              <input
                className="tvo-set-input"
                aria-label={`話者 ${i + 1}`}
                value={s.label}
                placeholder={`Speaker ${i + 1}`}
                onChange={(e) => onSpeakers(speakers.map((x) => (x.id === s.id ? { ...x, label: e.target.value } : x)))}
              />
              {speakers.length > 2 && (
                <button type="button" className="tvo-set-btn" title="話者を削除" onClick={() => onSpeakers(speakers.filter((x) => x.id !== s.id))}>
                  ×
                </button>
              )}
            </div>
          ))}
          {speakers.length < MAX_SPEAKERS && (
            <button type="button" className="tvo-set-btn" onClick={() => onSpeakers(addSpeaker(speakers))}>
              + 話者を追加
            </button>
          )}
          <div className="tvo-set-section-hint">録音中に BottomToolbar の話者ボタンで切り替えできます（最大5人）</div>
        </SettingsSection>
      )}
    </>
  );
}
