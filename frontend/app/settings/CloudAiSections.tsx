// The cloud services: which one, its model and its API key.
import { CLOUD_PROVIDER_IDS, PROVIDER_MODELS, type AiConfig, type ProviderId } from "../../ai/aiConfig";
import { maskedKey } from "./aiTabState";
import { SettingsSection } from "../../ui/SettingsSection";

const CLOUD_LABELS: Record<string, [string, string]> = {
  claude: ["Claude", "Anthropic"],
  openai: ["OpenAI", "GPT系"],
  gemini: ["Gemini", "Google"],
  openrouter: ["OpenRouter", "無料モデル"],
};
const KEY_PLACEHOLDERS: Record<string, string> = { claude: "sk-ant-…", openai: "sk-…", gemini: "AIza…", openrouter: "sk-or-…" };
const OPENROUTER_SITE = "https://openrouter.ai/keys";

export interface CloudAiSectionsProps {
  edit: AiConfig;
  change: (next: AiConfig) => void;
  choose: (id: ProviderId) => void;
  /** Kept by the tab, so the choice outlives a switch to a local back end and back. */
  keyVisible: boolean;
  onToggleKey: () => void;
}

function ApiKeySection({ edit, change, keyVisible, onToggleKey }: Omit<CloudAiSectionsProps, "choose">) {
  return (
    <SettingsSection title="API キー">
      <div className="tvo-set-row">
        <input
          className="tvo-set-input tvo-set-mono"
          type={keyVisible ? "text" : "password"}
          autoComplete="off"
          spellCheck={false}
          aria-label="API キー"
          value={edit.apiKey}
          placeholder={KEY_PLACEHOLDERS[edit.provider]}
          onChange={(e) => change({ ...edit, apiKey: e.target.value })}
        />
        <button type="button" className="tvo-set-btn" title={keyVisible ? "キーを隠す" : "キーを表示"} aria-label={keyVisible ? "キーを隠す" : "キーを表示"} onClick={onToggleKey}>
          {keyVisible ? "🙈" : "👁"}
        </button>
      </div>
      {maskedKey(edit.apiKey) && <div className="tvo-set-section-hint tvo-set-mono">{maskedKey(edit.apiKey)}</div>}
    </SettingsSection>
  );
}

export function CloudAiSections({ edit, change, choose, keyVisible, onToggleKey }: CloudAiSectionsProps) {
  const provider = edit.provider;
  return (
    <>
      <SettingsSection title="サービス">
        <div className="tvo-set-cards" style={{ gridTemplateColumns: "repeat(4, 1fr)" }}>
          {CLOUD_PROVIDER_IDS.map((id) => (
            <button key={id} type="button" className={`tvo-set-card${provider === id ? " on" : ""}`} aria-pressed={provider === id} onClick={() => choose(id)}>
              <b>{CLOUD_LABELS[id][0]}</b>
              <span>{CLOUD_LABELS[id][1]}</span>
            </button>
          ))}
        </div>
      </SettingsSection>
      <SettingsSection title="モデル">
        <select className="tvo-set-input" aria-label="モデル" value={edit.model} onChange={(e) => change({ ...edit, model: e.target.value })}>
          {PROVIDER_MODELS[provider].map((m) => (
            <option key={m} value={m}>
              {m}
            </option>
          ))}
        </select>
        {provider === "claude" && <div className="tvo-set-section-hint">Haiku が最速・最安でおすすめです</div>}
        {provider === "openrouter" && <div className="tvo-set-section-hint">:free モデルはレート制限あり（無料枠）。{OPENROUTER_SITE} でキー発行</div>}
      </SettingsSection>
      <ApiKeySection edit={edit} change={change} keyVisible={keyVisible} onToggleKey={onToggleKey} />
    </>
  );
}
