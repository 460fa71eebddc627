// Tab "AI": the model back end, the local engine's readiness, the models and the connection test.
import { useEffect, useState } from "react";
import type { AiConfig, ProviderId } from "../../ai/aiConfig";
import { appleAvailability, type AvailabilityResult } from "../../ai/appleLlm";
import type { ModelCatalog } from "../../ai/catalog";
import { cardOf, chooseProvider, providerCards } from "./aiTabState";
import { CloudAiSections } from "./CloudAiSections";
import { LocalAiSections } from "./LocalAiSections";
import { useConnectionTest, type ConnectionTest } from "./useConnectionTest";
import { useEngineReadiness } from "./useEngineReadiness";
import { SettingsSection } from "../../ui/SettingsSection";

/** `unavailable`: the notice for a model that cannot run here, null otherwise. */
function AppleAvailabilityCard({ apple, unavailable }: { apple: AvailabilityResult | null; unavailable: string | null }) {
  if (!apple) return <div className="tvo-set-section-hint">確認中...</div>;
  if (!unavailable) return <div className="tvo-set-ok">✓ Apple Intelligence が使えます。ダウンロード不要・完全オンデバイスで動作します。</div>;
  return (
    <div>
      <div className="tvo-set-bad">{unavailable}</div>
      <div className="tvo-set-section-hint">macOS 26 以降 + Apple Intelligence を有効化したデバイスで利用できます。</div>
    </div>
  );
}

/** The on-device model is offered only once it says it can run here. */
function useAppleAvailability(): AvailabilityResult | null {
  const [apple, setApple] = useState<AvailabilityResult | null>(null);
  useEffect(() => {
    let alive = true;
    void appleAvailability().then((r) => alive && setApple(r));
    return () => {
      alive = false;
    };
  }, []);
  return apple;
}

interface ProviderSectionProps {
  provider: ProviderId;
  dev: boolean;
  apple: AvailabilityResult | null;
  unavailable: string | null;
  choose: (id: ProviderId) => void;
}

function ProviderSection({ provider, dev, apple, unavailable, choose }: ProviderSectionProps) {
  const cards = providerCards(dev);
  const appleOff = apple?.available !== true;
  return (
    <SettingsSection title="プロバイダー">
      <div className="tvo-set-cards" style={{ gridTemplateColumns: `repeat(${cards.length}, 1fr)` }}>
        {cards.map(([id, label, sub]) => {
          const off = id === "apple" && appleOff;
          return (
            <button
              key={id}
              type="button"
              className={`tvo-set-card${cardOf(provider) === cardOf(id) ? " on" : ""}`}
              aria-pressed={cardOf(provider) === cardOf(id)}
              disabled={off}
              onClick={() => choose(id)}
            >
              <b>{label}</b>
              <span>{off ? (apple ? "利用できません" : "確認中...") : sub}</span>
            </button>
          );
        })}
      </div>
      {unavailable && provider !== "apple" && <div className="tvo-set-section-hint">{unavailable}</div>}
    </SettingsSection>
  );
}

function ConnectionTestSection({ test, disabled }: { test: ConnectionTest; disabled: boolean }) {
  const { testing, result } = test;
  return (
    <SettingsSection title="接続テスト">
      <button type="button" className="tvo-set-btn" disabled={testing || disabled} onClick={() => void test.run()}>
        {testing ? "確認中..." : "🔌 接続を確認"}
      </button>
      {result && (
        <div className={result.ok ? "tvo-set-ok" : "tvo-set-bad"} style={{ wordBreak: "break-all" }}>
          {result.message}
        </div>
      )}
    </SettingsSection>
  );
}

export interface AiTabProps {
  edit: AiConfig;
  onChange: (next: AiConfig) => void;
  catalog: ModelCatalog | null;
  dev: boolean;
  installedIds?: readonly string[];
  /** Starts the engine; the readiness checks call it each time the engine is installed but silent. */
  startEngine?: () => Promise<boolean>;
}

export default function AiTab({ edit, onChange, catalog, dev, startEngine }: AiTabProps) {
  const [advanced, setAdvanced] = useState(false);
  const [keyVisible, setKeyVisible] = useState(false);
  const provider = edit.provider;
  const isLocal = provider === "local" || provider === "ollama";
  const isCloud = cardOf(provider) === "cloud";
  const readiness = useEngineReadiness(provider, startEngine);
  const test = useConnectionTest(edit, isLocal);
  const apple = useAppleAvailability();
  const appleUnavailable = apple && !apple.available ? `Apple Intelligence は利用できません。${apple.reason}` : null;

  const change = (next: AiConfig) => {
    test.clear();
    onChange(next);
  };
  const choose = (id: ProviderId) => change(chooseProvider(edit, id));

  return (
    <>
      <ProviderSection provider={provider} dev={dev} apple={apple} unavailable={appleUnavailable} choose={choose} />
      {provider === "apple" && (
        <SettingsSection title="Apple Intelligence">
          <AppleAvailabilityCard apple={apple} unavailable={appleUnavailable} />
        </SettingsSection>
      )}
      {isLocal && (
        <LocalAiSections edit={edit} change={change} catalog={catalog} readiness={readiness} advanced={advanced} onToggleAdvanced={() => setAdvanced((v) => !v)} />
      )}
      {isCloud && <CloudAiSections edit={edit} change={change} choose={choose} keyVisible={keyVisible} onToggleKey={() => setKeyVisible((v) => !v)} />}
      {provider !== "apple" && <ConnectionTestSection test={test} disabled={!(isLocal || edit.apiKey.trim() !== "")} />}
    </>
  );
}
