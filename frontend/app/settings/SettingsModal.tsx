// The settings dialog: four tabs editing copies, one ordered save.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { loadAiConfig, loadUserContext, type AiConfig } from "../../ai/aiConfig";
import { fetchModelCatalog, type ModelCatalog } from "../../ai/catalog";
import { ensureEngineRunning } from "../../ai/engine";
import { isDev } from "../devMode";
import { IconBubble, IconChip, IconFolder, IconMic } from "../../ui/icons";
import { useModalLayer } from "../../ui/useModalLayer";
import { speakersOf } from "../../model/boards";
import { useBoardStore } from "../../session/boardStore";
import type { Speaker } from "../../model/types";
import { loadSttConfig, type SttConfig } from "../../speech/sttConfig";
import AiTab from "./AiTab";
import { loadAiEdit, startOnce } from "./aiTabState";
import ContextTab from "./ContextTab";
import ExportTab from "./ExportTab";
import SpeechTab, { listMicrophones, type MicDevice } from "./SpeechTab";
import { useSettingsSave } from "./useSettingsSave";
import "./SettingsModal.css";


type TabId = "ai" | "speech" | "context" | "export";
const TABS: { id: TabId; label: string; icon: ReactNode }[] = [
  { id: "ai", label: "AI", icon: <IconChip /> },
  { id: "speech", label: "音声", icon: <IconMic /> },
  { id: "context", label: "文脈", icon: <IconBubble /> },
  { id: "export", label: "保存先", icon: <IconFolder /> },
];

/** The catalogue and the microphones, fetched once. */
function useDialogData(setCatalog: (c: ModelCatalog) => void, setMics: (m: MicDevice[]) => void): void {
  useEffect(() => {
    let alive = true;
    void fetchModelCatalog().then((c) => alive && setCatalog(c), () => {});
    void listMicrophones().then((m) => alive && setMics(m));
    return () => {
      alive = false;
    };
  }, [setCatalog, setMics]);
}

export interface SettingsModalProps {
  onClose: () => void;
  /** Opens on the speech tab with this message (recording could not start without a model). */
  speechNotice?: string;
}

export default function SettingsModal({ onClose, speechNotice }: SettingsModalProps) {
  const dev = isDev();
  const [tab, setTab] = useState<TabId>(speechNotice ? "speech" : "ai");
  const [ai, setAi] = useState<AiConfig>(() => loadAiEdit(loadAiConfig(), dev));
  // One start of the engine while the dialog is open, however often the AI tab is shown.
  const [startEngine] = useState(() => startOnce(ensureEngineRunning));
  const [context, setContext] = useState(() => loadUserContext());
  const [stt, setStt] = useState<SttConfig>(() => {
    const c = loadSttConfig();
    return dev ? c : { ...c, engine: "webspeech" };
  });
  const [speakers, setSpeakers] = useState<Speaker[]>(() => {
    const b = useBoardStore.getState();
    return speakersOf(b.snapshots[b.activeBoardId]);
  });
  const [mics, setMics] = useState<MicDevice[]>([]);
  const [catalog, setCatalog] = useState<ModelCatalog | null>(null);
  const { saved, failure, save } = useSettingsSave({ ai, userContext: context, stt, speakers });
  useDialogData(setCatalog, setMics);
  const layer = useRef<HTMLDivElement>(null);
  // Escape closes the dialog only while it is on top: a list opened over it closes first.
  useModalLayer(layer, 0, onClose);

  return (
    <div ref={layer} className="tvo-set-backdrop" data-no-drag onClick={onClose}>
      <div className="tvo-set-dialog" role="dialog" aria-modal="true" aria-label="設定" tabIndex={-1} onClick={(e) => e.stopPropagation()}>
        <header className="tvo-set-header">
          <h2>設定</h2>
          <button type="button" className="tvo-set-close" aria-label="設定を閉じる" onClick={onClose}>
            ×
          </button>
        </header>
        <div className="tvo-set-body">
          <nav className="tvo-set-tabs" role="tablist">
            {TABS.map((t) => (
              <button key={t.id} type="button" role="tab" aria-selected={tab === t.id} className={`tvo-set-tab${tab === t.id ? " on" : ""}`} onClick={() => setTab(t.id)}>
                {t.icon}
                <span>{t.label}</span>
              </button>
            ))}
          </nav>
          <div className="tvo-set-content" role="tabpanel">
            {tab === "ai" && <AiTab edit={ai} onChange={setAi} catalog={catalog} dev={dev} startEngine={startEngine} />}
            {tab === "speech" && <SpeechTab dev={dev} notice={speechNotice} stt={stt} onStt={setStt} mics={mics} speakers={speakers} onSpeakers={setSpeakers} />}
            {tab === "context" && <ContextTab text={context} onChange={setContext} />}
            {tab === "export" && <ExportTab />}
          </div>
        </div>
        <footer className="tvo-set-footer">
          {failure && (
            <p className="tvo-set-failure" role="alert">
              {failure}
            </p>
          )}
          <button type="button" className="tvo-set-cancel" onClick={onClose}>
            キャンセル
          </button>
          <button type="button" className={`tvo-set-save${saved ? " saved" : ""}`} onClick={() => void save()}>
            {saved ? "✓ 保存しました" : "保存"}
          </button>
        </footer>
      </div>
    </div>
  );
}
