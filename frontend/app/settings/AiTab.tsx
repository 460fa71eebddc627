// Tab "AI": the model back end, the local engine's readiness, the models and the connection test.
import { useEffect, useState } from "react";
import { loadAiConfig, type AiConfig, type ProviderId } from "../../ai/aiConfig";
import { appleAvailability, type AvailabilityResult } from "../../ai/appleLlm";
import type { ModelCatalog } from "../../ai/catalog";
import { cardOf, chooseProvider, keyBook, ON_DEVICE_MISSING, providerCards } from "./aiTabState";
import { CloudAiSections } from "./CloudAiSections";
import { LocalAiSections } from "./LocalAiSections";
import { useConnectionTest, type ConnectionTest } from "./useConnectionTest";
import { useEngineReadiness } from "./useEngineReadiness";
import { SettingsSection } from "../../ui/SettingsSection";

/** The Japanese sentence, with the helper's own reason folded away beneath it. */
function OnDeviceMissing({ reason }: { reason: string }) {
  return (
    <div data-testid="on-device-missing">
      <div className="tvo-set-section-hint">{ON_DEVICE_MISSING}</div>
      {reason && (
        <details className="tvo-set-section-hint">
          <summary>理由</summary>
          <span className="tvo-set-mono">{reason}</span>
        </details>
      )}
    </div>
  );
}

function OnDeviceCard({ apple }: { apple: AvailabilityResult | null }) {
  if (!apple) return <div className="tvo-set-section-hint">確認中...</div>;
  if (apple.available) return <div className="tvo-set-ok">✓ オンデバイスのモデルが使えます。ダウンロード不要・完全オンデバイスで動作します。</div>;
  return <OnDeviceMissing reason={apple.reason} />;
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
  choose: (id: ProviderId) => void;
}

function ProviderSection({ provider, dev, apple, choose }: ProviderSectionProps) {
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
              <span>{off ? (apple ? "このシステムにはありません" : "確認中...") : sub}</span>
            </button>
          );
        })}
      </div>
      {apple && !apple.available && provider !== "apple" && <OnDeviceMissing reason={apple.reason} />}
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
  const [keys] = useState(() => keyBook(loadAiConfig()));

  const change = (next: AiConfig) => {
    test.clear();
    keys.remember(edit);
    onChange(next);
  };
  const choose = (id: ProviderId) => change(chooseProvider(edit, id, keys.keyOf));

  return (
    <>
      <ProviderSection provider={provider} dev={dev} apple={apple} choose={choose} />
      {provider === "apple" && (
        <SettingsSection title="オンデバイス">
          <OnDeviceCard apple={apple} />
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
